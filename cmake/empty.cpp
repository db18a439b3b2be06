// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder for a library that has no sources yet.
