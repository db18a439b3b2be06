// SPDX-License-Identifier: GPL-3.0-or-later
// The picture drawn through a shader of our own (a CRT look, or sharp
// bilinear scaling) with the OpenGL context of SDL's renderer, between its
// own draws: GLSL 1.20, or ES 2.0 on an OpenGL ES renderer, so that Mesa's
// software renderer runs them too. The overlay and the menu stay SDL's.
#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "platform/host/menu/settings.h"

namespace vpc {

class GlShader {
  public:
    // Null, with `why`, when the renderer draws without OpenGL or the shader
    // does not build on it.
    static std::unique_ptr<GlShader> make(SDL_Renderer *renderer, Shader shader, std::string &why);
    ~GlShader();
    GlShader(const GlShader &) = delete;
    GlShader &operator=(const GlShader &) = delete;

    // Draws `picture` (w x h texels) into `dst` of an output `outH` pixels
    // tall. The GL state SDL keeps for itself is as it was afterwards.
    void draw(SDL_Texture *picture, int w, int h, const SDL_Rect &dst, int outH);

  private:
    struct Gl;
    GlShader(SDL_Renderer *renderer, std::unique_ptr<Gl> gl);
    SDL_Renderer *renderer_;
    std::unique_ptr<Gl> gl_;
};

}  // namespace vpc
