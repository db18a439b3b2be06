// SPDX-License-Identifier: GPL-3.0-or-later
// The ILBM and ANIM decoders of qvxtool on any bytes: what they decode must
// encode again without fault; and the reason the player refuses a picture.
#include "tools/iff/iff_decode.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/common/player_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    tools::Bytes file(data, data + size);
    std::string err;
    std::size_t seen = 0;
    tools::IlbmPicture pic;
    if (tools::DecodeIlbm(file, pic, err)) seen += tools::EncodeIlbm(pic.pic, pic.options).size();
    tools::AnimFrames anim;
    if (tools::DecodeAnim(file, anim, err)) seen += anim.frames.size();
    seen += tools::PictureFileProblem(file).size();
    return static_cast<int>(seen + err.size()) & 0;
}
