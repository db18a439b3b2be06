// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/sdl/gl_shader.h"

#include <SDL2/SDL_opengl.h>

#include <cstring>
#include <string_view>

namespace vpc {
namespace {

// Both shaders draw one quad over the viewport, the picture's rectangle.
constexpr const char *kVertex = R"(
attribute vec2 a_position;
attribute vec2 a_at;
varying vec2 v_at;
void main() {
    v_at = a_at;
    gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

// What both fragment shaders share: the picture, its size in texels and on
// the screen, and a bilinear look-up that blends two texels only within one
// screen pixel of the edge between them, so every texel keeps an even size.
constexpr const char *kSharp = R"(
uniform sampler2D u_picture;
uniform vec2 u_texels;
uniform vec2 u_pixels;
uniform vec2 u_extent;
varying vec2 v_at;
vec3 sharp(vec2 at) {
    vec2 perTexel = max(u_pixels / u_texels, vec2(1.0));
    vec2 x = at * u_texels - 0.5;
    vec2 j = floor(x);
    vec2 w = clamp((x - j - 0.5) * perTexel + 0.5, 0.0, 1.0);
    return texture2D(u_picture, (j + 0.5 + w) / u_texels * u_extent).rgb;
}
)";

// Needs kSharp in front of it, which declares v_at and sharp(). Alpha is fixed at 1, so the
// picture comes out opaque whatever its texture holds there.
constexpr const char *kSharpBilinear = R"(
void main() {
    gl_FragColor = vec4(sharp(v_at), 1.0);
}
)";

// A monitor of the time: the tube's slight curve, dark gaps between the
// scan lines and an aperture grille of red, green and blue columns. The
// lines and the grille lighten as much as they darken, so the picture
// keeps its brightness.
constexpr const char *kCrt = R"(
void main() {
    vec2 c = v_at * 2.0 - 1.0;
    c *= 1.0 + c.yx * c.yx * vec2(0.03, 0.04);
    vec2 at = c * 0.5 + 0.5;
    if (at.x < 0.0 || at.x > 1.0 || at.y < 0.0 || at.y > 1.0) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec3 colour = sharp(at);
    float lines = u_texels.y > 300.0 ? u_texels.y * 0.5 : u_texels.y;
    float scan = 1.0 - 0.3 * cos(6.2831853 * fract(at.y * lines));
    float column = mod(floor(gl_FragCoord.x), 3.0);
    vec3 grille = column < 1.0   ? vec3(1.2, 0.9, 0.9)
                  : column < 2.0 ? vec3(0.9, 1.2, 0.9)
                                 : vec3(0.9, 0.9, 1.2);
    gl_FragColor = vec4(min(colour * scan * grille, 1.0), 1.0);
}
)";

// The pointer's type comes from the variable passed in, and the cast checks nothing: name and type
// must belong to the same OpenGL function.
template <typename F>
bool load(F &f, const char *name) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return f != nullptr;
}

}  // namespace

// The OpenGL functions, fetched at run time through SDL, together with the one program built from
// them and the places of its uniforms. make() fills it in the order loadAll(), then build(); after
// that draw() only reads it.
struct GlShader::Gl {
    PFNGLCREATESHADERPROC createShader = nullptr;
    PFNGLSHADERSOURCEPROC shaderSource = nullptr;
    PFNGLCOMPILESHADERPROC compileShader = nullptr;
    PFNGLGETSHADERIVPROC getShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC deleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC createProgram = nullptr;
    PFNGLATTACHSHADERPROC attachShader = nullptr;
    PFNGLBINDATTRIBLOCATIONPROC bindAttribLocation = nullptr;
    PFNGLLINKPROGRAMPROC linkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC useProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC uniform1i = nullptr;
    PFNGLUNIFORM2FPROC uniform2f = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC vertexAttribPointer = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC enableVertexAttribArray = nullptr;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC disableVertexAttribArray = nullptr;
    PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
    void(APIENTRY *viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void(APIENTRY *getIntegerv)(GLenum, GLint *) = nullptr;
    GLboolean(APIENTRY *isEnabled)(GLenum) = nullptr;
    void(APIENTRY *enable)(GLenum) = nullptr;
    void(APIENTRY *disable)(GLenum) = nullptr;
    void(APIENTRY *drawArrays)(GLenum, GLint, GLsizei) = nullptr;

    // 0 stands for no program, which the destructor relies on.
    GLuint program = 0;
    // OpenGL ignores a value set at location -1, so a uniform that is not found does no harm.
    GLint picture = -1, texels = -1, pixels = -1, extent = -1;

    // Stops at the first function that is not found, which leaves the later pointers null. After a
    // false result none of them may be called, and make() drops the whole object.
    bool loadAll() {
        return load(createShader, "glCreateShader") && load(shaderSource, "glShaderSource") &&
               load(compileShader, "glCompileShader") && load(getShaderiv, "glGetShaderiv") &&
               load(getShaderInfoLog, "glGetShaderInfoLog") &&
               load(deleteShader, "glDeleteShader") && load(createProgram, "glCreateProgram") &&
               load(attachShader, "glAttachShader") &&
               load(bindAttribLocation, "glBindAttribLocation") &&
               load(linkProgram, "glLinkProgram") && load(getProgramiv, "glGetProgramiv") &&
               load(getProgramInfoLog, "glGetProgramInfoLog") &&
               load(deleteProgram, "glDeleteProgram") && load(useProgram, "glUseProgram") &&
               load(getUniformLocation, "glGetUniformLocation") && load(uniform1i, "glUniform1i") &&
               load(uniform2f, "glUniform2f") &&
               load(vertexAttribPointer, "glVertexAttribPointer") &&
               load(enableVertexAttribArray, "glEnableVertexAttribArray") &&
               load(disableVertexAttribArray, "glDisableVertexAttribArray") &&
               load(activeTexture, "glActiveTexture") && load(viewport, "glViewport") &&
               load(getIntegerv, "glGetIntegerv") && load(isEnabled, "glIsEnabled") &&
               load(enable, "glEnable") && load(disable, "glDisable") &&
               load(drawArrays, "glDrawArrays");
    }

    // Returns a shader the caller has to delete, or 0 with the compiler's log in `why`; the failed
    // shader is deleted here.
    GLuint compile(GLenum kind, const std::string &source, std::string &why) {
        const GLuint s = createShader(kind);
        const char *text = source.c_str();
        // One string with no length given, so OpenGL reads up to its terminating zero. It takes
        // its own copy, and `source` need not outlive the call.
        shaderSource(s, 1, &text, nullptr);
        compileShader(s);
        GLint ok = 0;
        getShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            getShaderInfoLog(s, sizeof log - 1, nullptr, log);
            why = std::string("the shader does not compile: ") + log;
            deleteShader(s);
            return 0;
        }
        return s;
    }

    // The head comes first in both sources because #version must precede everything else, and
    // kSharp comes before the fragment's main(), which calls sharp(). On failure nothing built
    // here is left behind and `program` is 0.
    bool build(const std::string &head, const char *fragment, std::string &why) {
        const GLuint v = compile(GL_VERTEX_SHADER, head + kVertex, why);
        if (!v) return false;
        const GLuint f = compile(GL_FRAGMENT_SHADER, head + kSharp + fragment, why);
        if (!f) {
            deleteShader(v);
            return false;
        }
        program = createProgram();
        attachShader(program, v);
        attachShader(program, f);
        // Attribute places take effect at linking, so they are set before it. draw() uses the same
        // fixed numbers, 0 for the position and 1 for the picture coordinate.
        bindAttribLocation(program, 0, "a_position");
        bindAttribLocation(program, 1, "a_at");
        linkProgram(program);
        // An attached shader is only marked for deletion and goes when the program does, so this
        // is right after a failed link too.
        deleteShader(v);
        deleteShader(f);
        GLint ok = 0;
        getProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            getProgramInfoLog(program, sizeof log - 1, nullptr, log);
            why = std::string("the shader does not link: ") + log;
            deleteProgram(program);
            program = 0;
            return false;
        }
        // The locations exist only once the program has linked.
        picture = getUniformLocation(program, "u_picture");
        texels = getUniformLocation(program, "u_texels");
        pixels = getUniformLocation(program, "u_pixels");
        extent = getUniformLocation(program, "u_extent");
        return true;
    }
};

// Returns null with the reason in `why` when no shader is wanted or one cannot be had. The checks
// go from cheap to costly, and each later step relies on the earlier ones: the renderer must be
// one that draws with OpenGL, its context must be current, and the functions must be loaded before
// anything is compiled.
std::unique_ptr<GlShader> GlShader::make(SDL_Renderer *renderer, Shader shader, std::string &why) {
    SDL_RendererInfo info{};
    if (shader == Shader::None || !renderer || SDL_GetRendererInfo(renderer, &info) != 0) {
        why = "no shader";
        return nullptr;
    }
    const std::string_view name = info.name ? info.name : "";
    std::string head;
    // The shader text is shared and only the head differs. OpenGL ES has no default precision for
    // floats in fragment shaders, so its head has to name one.
    if (name == "opengl")
        head = "#version 120\n";
    else if (name == "opengles2")
        head = "#version 100\nprecision mediump float;\n";
    else {
        why = "shaders need OpenGL, and the window draws with " +
              std::string(name.empty() ? "no renderer" : name);
        return nullptr;
    }
    SDL_RenderFlush(renderer);
    // Looking up functions and building the program both work on the current context.
    if (!SDL_GL_GetCurrentContext()) {
        why = "the renderer has no OpenGL context";
        return nullptr;
    }
    auto gl = std::make_unique<Gl>();
    if (!gl->loadAll()) {
        why = "this OpenGL has no shaders (GLSL 1.20 or ES 2.0)";
        return nullptr;
    }
    GLint program = 0;
    // The renderer's own program is noted and made current again, after a failed build as well, so
    // that SDL's next draw finds what it left.
    gl->getIntegerv(GL_CURRENT_PROGRAM, &program);
    const bool built = gl->build(head, shader == Shader::Crt ? kCrt : kSharpBilinear, why);
    gl->useProgram(static_cast<GLuint>(program));
    if (!built) return nullptr;
    return std::unique_ptr<GlShader>(new GlShader(renderer, std::move(gl)));
}

// Takes over the OpenGL object; the renderer is only borrowed and must outlive every draw().
GlShader::GlShader(SDL_Renderer *renderer, std::unique_ptr<Gl> gl)
    : renderer_(renderer), gl_(std::move(gl)) {}

// Deleting a program needs a current context, so the call is left out when there is none. To free
// the program, destroy this object before the renderer's context goes.
GlShader::~GlShader() {
    if (gl_ && gl_->program && SDL_GL_GetCurrentContext()) gl_->deleteProgram(gl_->program);
}

// Draws the w x h picture into `dst`, given in pixels from the top left of an output outH pixels
// high. If the texture cannot be bound nothing is drawn, but the state noted at the start is still
// put back.
void GlShader::draw(SDL_Texture *picture, int w, int h, const SDL_Rect &dst, int outH) {
    Gl &gl = *gl_;
    // SDL's own draws so far go out first; its state is put back after ours.
    SDL_RenderFlush(renderer_);
    GLint program = 0, viewport[4] = {}, active = 0;
    gl.getIntegerv(GL_CURRENT_PROGRAM, &program);
    gl.getIntegerv(GL_VIEWPORT, viewport);
    gl.getIntegerv(GL_ACTIVE_TEXTURE, &active);
    // With blending off the picture replaces what lies under it. It is turned on again at the end
    // only if it was on before.
    const bool blend = gl.isEnabled(GL_BLEND);
    if (blend) gl.disable(GL_BLEND);
    // Chosen before the texture is bound, because binding acts on the active unit, and the sampler
    // below is told to read unit 0.
    gl.activeTexture(GL_TEXTURE0);
    // The part of the texture the picture fills, as SDL reports it. A picture 320 wide in a
    // texture 512 wide gives 0.625, and the shader multiplies its coordinates by that.
    float extentX = 1, extentY = 1;
    if (SDL_GL_BindTexture(picture, &extentX, &extentY) == 0) {
        // OpenGL counts rows from the bottom. With outH 1000, a rectangle at y 0 and 960 high
        // starts at 1000 - 960 = 40.
        gl.viewport(dst.x, outH - (dst.y + dst.h), dst.w, dst.h);
        gl.useProgram(gl.program);
        // Uniforms go to the program in use, so these follow useProgram().
        gl.uniform1i(gl.picture, 0);
        gl.uniform2f(gl.texels, static_cast<float>(w), static_cast<float>(h));
        // Sets how narrow the blend between texels is: 320 texels on 1280 pixels make 4 pixels a
        // texel, so the blend takes a quarter of a texel. A picture drawn smaller than its size is
        // held at 1, which is plain bilinear.
        gl.uniform2f(gl.pixels, static_cast<float>(dst.w), static_cast<float>(dst.h));
        gl.uniform2f(gl.extent, extentX, extentY);
        // Strip order: top left, bottom left, top right, bottom right. The corner (-1, 1) is
        // paired with (0, 0) below, which puts the picture's first row at the top.
        static const GLfloat position[] = {-1, 1, -1, -1, 1, 1, 1, -1};
        static const GLfloat at[] = {0, 0, 0, 1, 1, 0, 1, 1};
        gl.enableVertexAttribArray(0);
        gl.enableVertexAttribArray(1);
        gl.vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, position);
        gl.vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, at);
        gl.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        gl.disableVertexAttribArray(0);
        gl.disableVertexAttribArray(1);
        SDL_GL_UnbindTexture(picture);
    }
    gl.useProgram(static_cast<GLuint>(program));
    gl.viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    gl.activeTexture(static_cast<GLenum>(active));
    if (blend) gl.enable(GL_BLEND);
}

}  // namespace vpc
