// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/soundkit/card_catalogue.h"

#include <array>
#include <iterator>

namespace vpc {
namespace {

constexpr std::uint16_t E = 0xFFFF;  // list end

// Base models: each answers to its own ID.
constexpr CardModel kBases[] = {
    {0xE000,
     0xE000,
     "Sound Blaster",
     8,
     1,
     4000,
     22050,
     {0x210, 0x220, 0x230, 0x240, 0x250, 0x260, E},
     {2, 3, 5, 7, E},
     {1, E}},
    {0xE001,
     0xE001,
     "Sound Blaster Pro",
     8,
     2,
     4000,
     44100,
     {0x220, 0x240, E},
     {2, 5, 7, 10, E},
     {0, 1, 3, E}},
    {0xE002,
     0xE002,
     "Sound Master II",
     8,
     2,
     4000,
     44100,
     {0x220, 0x240, E},
     {2, 3, 5, 7, E},
     {0, 1, 3, E}},
    {0xE003,
     0xE003,
     "Pro Audio Spectrum",
     8,
     2,
     4000,
     44100,
     {0x388, 0x384, 0x38C, 0x288, E},
     {2, 3, 5, 7, 10, 11, 12, 15, E},
     {0, 1, 3, 5, 6, 7, E}},
    {0xE009,
     0xE009,
     "Adlib Digitized",
     8,
     1,
     4000,
     22050,
     {0x388, 0x38A, E},
     {3, 4, 5, 7, E},
     {0, 1, 3, E}},
    {0xE00B,
     0xE00B,
     "Microsoft Sound System",
     16,
     2,
     5512,
     48000,
     {0x530, 0x604, 0xE80, 0xF40, E},
     {7, 9, 10, 11, E},
     {0, 1, 3, E}},
    {0xE015,
     0xE015,
     "Sound Blaster 16",
     16,
     2,
     5000,
     44100,
     {0x220, 0x240, 0x260, 0x280, E},
     {2, 5, 7, 10, E},
     {0, 1, 3, 5, 6, 7, E}},
    {0xE019,
     0xE019,
     "ESS 488/688 AudioDrive",
     16,
     2,
     4000,
     44100,
     {0x220, 0x230, 0x240, 0x250, E},
     {5, 7, 9, 10, E},
     {0, 1, 3, E}},
    {0xE01D,
     0xE01D,
     "Ensoniq SoundScape",
     16,
     2,
     4000,
     48000,
     {0x330, 0x340, 0x350, 0x360, E},
     {5, 7, 9, 10, E},
     {0, 1, 3, E}},
    {0xE021,
     0xE021,
     "Roland RAP-10",
     16,
     2,
     8000,
     44100,
     {0x330, 0x340, 0x350, 0x360, E},
     {5, 7, 9, 10, 11, 12, E},
     {0, 1, 3, 5, 6, 7, E}},
    {0xE023,
     0xE023,
     "Gravis UltraSound",
     16,
     2,
     4000,
     44100,
     {0x210, 0x220, 0x230, 0x240, 0x250, 0x260, E},
     {2, 3, 5, 7, 11, 12, 15, E},
     {1, 3, 5, 6, 7, E}},
    {0xE027,
     0xE027,
     "Gravis UltraSound Max",
     16,
     2,
     4000,
     48000,
     {0x210, 0x220, 0x230, 0x240, 0x250, 0x260, E},
     {2, 3, 5, 7, 11, 12, 15, E},
     {1, 3, 5, 6, 7, E}},
    {0xE090,
     0xE090,
     "Covox Speech Thing",
     8,
     1,
     4000,
     22050,
     {0x378, 0x278, 0x3BC, E},
     {7, 5, E},
     {0, E}},
    {0xE106,
     0xE106,
     "Adlib Gold 1000/2000",
     16,
     2,
     4000,
     44100,
     {0x388, 0x38A, E},
     {3, 4, 5, 7, 10, 11, 12, 15, E},
     {0, 1, 3, E}},
};

// Variants answer to a base model and have its settings; they differ in
// their ID, name and sample size.
struct Variant {
    std::uint16_t id, family;
    const char *name;
    std::uint16_t bits;
};
constexpr Variant kVariants[] = {
    {0xE004, 0xE003, "Pro Audio Spectrum Plus", 8},
    {0xE005, 0xE003, "Pro Audio Spectrum 16", 16},
    {0xE006, 0xE003, "Pro Audio Studio 16", 16},
    {0xE007, 0xE009, "Adlib Digitized (compatible)", 8},
    {0xE008, 0xE009, "Adlib Digitized (compatible)", 8},
    {0xE00A, 0xE009, "Adlib Digitized (compatible)", 8},
    {0xE00C, 0xE00B, "Windows Sound System (compatible)", 16},
    {0xE00D, 0xE00B, "Windows Sound System (compatible)", 16},
    {0xE00E, 0xE00B, "Windows Sound System (compatible)", 16},
    {0xE016, 0xE015, "Sound Blaster 16 ASP", 16},
    {0xE017, 0xE015, "Sound Blaster AWE 32", 16},
    {0xE018, 0xE015, "Sound Blaster 16 (compatible)", 16},
    {0xE01A, 0xE019, "ESS AudioDrive (compatible)", 16},
    {0xE01B, 0xE019, "ESS AudioDrive (compatible)", 16},
    {0xE01C, 0xE019, "ESS AudioDrive (compatible)", 16},
    {0xE01E, 0xE01D, "Ensoniq SoundScape (compatible)", 16},
    {0xE01F, 0xE01D, "Ensoniq SoundScape (compatible)", 16},
    {0xE020, 0xE01D, "Ensoniq SoundScape (compatible)", 16},
    {0xE022, 0xE021, "Roland RAP-10 (compatible)", 16},
    {0xE024, 0xE023, "Gravis UltraSound (compatible)", 16},
    {0xE025, 0xE023, "Gravis UltraSound (compatible)", 16},
    {0xE026, 0xE023, "Gravis UltraSound (compatible)", 16},
    {0xE028, 0xE027, "Gravis UltraSound Max (compatible)", 16},
    {0xE029, 0xE027, "Gravis UltraSound Max (compatible)", 16},
    {0xE02A, 0xE027, "Gravis UltraSound Max (compatible)", 16},
};

constexpr CardModel base(std::uint16_t id) {
    for (const CardModel &c : kBases)
        if (c.id == id) return c;
    return {};
}

// The catalogue: the base models first, then the variants.
constexpr auto kCards = [] {
    std::array<CardModel, std::size(kBases) + std::size(kVariants)> all{};
    std::size_t n = 0;
    for (const CardModel &c : kBases) all[n++] = c;
    for (const Variant &v : kVariants) {
        CardModel c = base(v.family);
        c.id = v.id;
        c.family = v.family;
        c.name = v.name;
        c.bits = v.bits;
        all[n++] = c;
    }
    return all;
}();

}  // namespace

const CardModel *findCardModel(std::uint16_t id) {
    for (const CardModel &c : kCards)
        if (c.id == id) return &c;
    return nullptr;
}

bool cardAnswersTo(std::uint16_t installed, std::uint16_t requested) {
    if (installed == 0 || requested == 0) return false;
    if (installed == requested) return true;
    const CardModel *m = findCardModel(installed);
    return m && m->family == requested;
}

}  // namespace vpc
