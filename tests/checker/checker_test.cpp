// SPDX-License-Identifier: GPL-3.0-or-later
// The movie checker on two small movies built from the readable sources
// beside this file: a clean one and one with a planted fault of each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/scratch.h"
#include "tools/check/movie_check.h"
#include "tools/iff/anim_build.h"
#include "tools/iff/iff_write.h"
#include "tools/midi/smf_text.h"
#include "tools/nxl/nxl_encode.h"
#include "tools/nxl/nxl_source.h"
#include "tools/shot/shot_source.h"
#include "tools/sound/svx_file.h"

namespace fs = std::filesystem;

namespace {

const fs::path kHere = fs::path(__FILE__).parent_path();

std::string ReadText(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteBytes(const fs::path &p, const std::vector<std::uint8_t> &b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Builds disc folder OUT/TORVA1 from the sources: NAME.shot -> NAME.SHT,
// NAME.nxlsrc -> NAME.NXL, NAME.song -> NAME.MID, other files as they are;
// every movie gets the picture PIC.LBM, the animation LOOP.ANM (three
// pictures) and the sample HUM.8SV.
fs::path BuildMovie(const std::string &sources) {
    fs::path out = testsupport::FreshTestFolder("qvx-check-" + sources);
    fs::path data = out / "TORVA1";
    fs::create_directories(data);
    for (const auto &e : fs::directory_iterator(kHere / sources)) {
        std::string ext = e.path().extension().string();
        std::string stem = Upper(e.path().stem().string());
        std::string text = ReadText(e.path());
        std::vector<std::uint8_t> bytes;
        std::string err;
        if (ext == ".shot") {
            EXPECT_TRUE(qvxtool::CompileShotSource(e.path().string(), text, bytes, err)) << err;
            WriteBytes(data / (stem + ".SHT"), bytes);
        } else if (ext == ".nxlsrc") {
            nxltool::Source src;
            EXPECT_EQ(nxltool::parseSource(text, e.path().string(), src), "");
            EXPECT_EQ(nxltool::encodeSource(src, e.path().string(), e.path().parent_path().string(),
                                            bytes),
                      "");
            WriteBytes(data / (stem + ".NXL"), bytes);
        } else if (ext == ".song") {
            EXPECT_TRUE(qvxtool::makeSmf(text, bytes, err)) << err;
            WriteBytes(data / (stem + ".MID"), bytes);
        } else {
            fs::copy_file(e.path(), data / e.path().filename());
        }
    }
    tools::Indexed pic;
    pic.width = 320;
    pic.height = 200;
    pic.planes = 4;
    pic.palette = {0x000000, 0xFFFFFF};
    pic.pix.assign(320 * 200, 0);
    for (int y = 0; y < 200; ++y) pic.pix[y * 320 + (y * 3) % 320] = 1;
    WriteBytes(data / "PIC.LBM", tools::EncodeIlbm(pic, {}));
    std::vector<tools::RgbImage> frames(3);
    for (int f = 0; f < 3; ++f) {
        frames[f].width = 320;
        frames[f].height = 200;
        frames[f].rgb.assign(320 * 200 * 3, 0);
        for (int x = 0; x < 40; ++x) frames[f].rgb[3 * (100 * 320 + f * 40 + x)] = 0xFF;
    }
    std::vector<std::uint8_t> anim;
    std::string animErr;
    EXPECT_TRUE(tools::BuildAnim(frames, {}, anim, animErr)) << animErr;
    WriteBytes(data / "LOOP.ANM", anim);
    tools::SvxSample hum;
    for (int i = 0; i < 800; ++i)
        hum.body.push_back(static_cast<std::int8_t>(60 * std::sin(i * 0.2)));
    hum.oneShotHiSamples = static_cast<std::uint32_t>(hum.body.size());
    WriteBytes(data / "HUM.8SV", tools::BuildSvx(hum));
    return out;
}

// A disc folder (TORVA1/) with the clean movie's PIC.LBM and the shots
// compiled from their sources, removed again by the caller.
fs::path ShotsMovie(const std::string &name,
                    const std::vector<std::pair<std::string, std::string>> &shots) {
    const fs::path movie =
        fs::temp_directory_path() / ("qvx-check-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(movie);
    fs::create_directories(movie / "TORVA1");
    fs::copy_file(BuildMovie("clean") / "TORVA1" / "PIC.LBM", movie / "TORVA1" / "PIC.LBM");
    for (const auto &[shot, source] : shots) {
        std::vector<std::uint8_t> bytes;
        std::string err;
        EXPECT_TRUE(qvxtool::CompileShotSource(shot, source, bytes, err)) << err;
        WriteBytes(movie / "TORVA1" / (shot + ".SHT"), bytes);
    }
    return movie;
}

std::string All(const check::Report &r) {
    std::string s;
    for (const check::Finding &f : r.findings) s += check::FormatFinding(f) + "\n";
    return s;
}

TEST(Checker, CleanMovieHasNoErrorsAndDrawsItsGraph) {
    fs::path movie = BuildMovie("clean");
    check::Report r = check::CheckMovie({movie});
    EXPECT_EQ(r.errors(), 0) << All(r);
    int shots = 0;
    for (const check::Node &n : r.nodes) shots += n.exists && n.reached;
    EXPECT_EQ(shots, 4);
    std::string dot = check::GraphDot(r);
    EXPECT_NE(dot.find("digraph"), std::string::npos);
    EXPECT_NE(dot.find("\"WALK.SHT\""), std::string::npos);
    EXPECT_NE(dot.find("END OF GAME"), std::string::npos);
    std::string svg = check::GraphSvg(r);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("ROOM.SHT"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    fs::remove_all(movie);
}

TEST(Checker, BrokenMovieReportsEachPlantedFault) {
    fs::path movie = BuildMovie("broken");
    check::Report r = check::CheckMovie({movie});
    struct Expect {
        const char *kind, *shot, *where, *text;
    };
    const Expect expected[] = {
        {"missing-shot", "START.SHT", "event 2 hotspot, avenue 1 goto GONE.SHT",
         "GONE.SHT missing"},
        {"unreadable-shot", "JUNK.SHT", "", "cannot read"},
        {"invalid-file", "START.SHT", "sample", "BAD.8SV"},
        {"missing-file", "ROOM.SHT", "backdrop", "NOPIC.LBM"},
        {"missing-file", "ROOM.SHT", "song", "NOSONG.MID"},
        {"unreachable", "ORPHAN.SHT", "", ""},
        {"never-chosen", "START.SHT", "event 2 hotspot, avenue 2", "chance 0"},
        {"never-chosen", "START.SHT", "event 2 hotspot, avenue 3", "beyond"},
        {"hotspot", "START.SHT", "event 1 hotspot", "degenerate"},
        {"hotspot", "START.SHT", "event 2 hotspot", "(100,100)-(200,200) do not match"},
        {"hotspot", "START.SHT", "event 8 hotspot", "outside the pointer's 320 x 200 space"},
        {"event-type", "START.SHT", "event 3 type 12", "no input"},
        {"event-type", "START.SHT", "event 4 up", "keypad"},
        {"never-written", "START.SHT", "", "NEVERSET"},
        {"stream-stop", "WALK.SHT", "WALK.NXL", "stop event 4 has no matching event"},
        {"stream-stop", "WALK.SHT", "WALK.NXL", "stop event 12 selects no event"},
        {"never-chosen", "LOOP.SHT", "event 1 cancel, avenue 2", "beyond the backdrop's"},
        {"disk-number", "ROOM.SHT", "event 1 cancel, avenue 1 end-of-disk", "CD"},
        {"invalid-file", "NOISE.SHT", "backdrop", "an IFF 8SVX file, not a picture"},
    };
    for (const Expect &e : expected) {
        bool found = false;
        for (const check::Finding &f : r.findings)
            found |= f.kind == e.kind && f.shot == e.shot &&
                     f.where.find(e.where) != std::string::npos &&
                     f.text.find(e.text) != std::string::npos;
        EXPECT_TRUE(found) << e.kind << " " << e.shot << " (" << e.where << ")\n" << All(r);
    }
    // Nothing else: the clean parts of the broken movie pass.
    EXPECT_EQ(r.errors(), static_cast<int>(std::size(expected))) << All(r);
    // The one warning: a sample loaded with command none is never heard.
    std::vector<std::string> warnings;
    for (const check::Finding &f : r.findings)
        if (f.severity == check::Severity::Warning) warnings.push_back(FormatFinding(f));
    ASSERT_EQ(warnings.size(), 1u) << All(r);
    EXPECT_EQ(warnings[0],
              "warning [unplayed-sample] NOISE.SHT (sample): sample HUM.8SV has command 0 (none), "
              "which leaves the sound as it is, so nothing ever plays it; use command stop (2) or "
              "wait (1)");
    // The missing shot is drawn as such.
    EXPECT_NE(check::GraphDot(r).find("color=red"), std::string::npos);
    fs::remove_all(movie);
}

// The command: exit status 1 on errors, 0 without; the graph in either form.
TEST(Checker, CommandExitStatusAndGraphFiles) {
    fs::path broken = BuildMovie("broken"), clean = BuildMovie("clean");
    fs::path dot = broken / "graph.dot", svg = clean / "graph.svg";
    auto run = [](std::vector<std::string> args) {
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        return check::CheckCommand(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(run({"check", "--quiet", broken.string(), "--graph", dot.string()}), 1);
    EXPECT_NE(ReadText(dot).find("digraph shots"), std::string::npos);
    EXPECT_EQ(run({"check", clean.string(), "--graph", svg.string()}), 0);
    EXPECT_NE(ReadText(svg).find("<svg"), std::string::npos);
    EXPECT_EQ(run({"check"}), 2);
    EXPECT_EQ(run({"check", (clean / "nothing-here").string()}), 2);
    fs::remove_all(broken);
    fs::remove_all(clean);
}

// The SVG graph is Graphviz's drawing of the DOT text: every edge label is
// text on the page and the loop back to the title is a curve.
TEST(Checker, GraphIsDrawnByGraphvizWithItsLabelsShown) {
    if (std::system("command -v dot >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Graphviz's dot is not installed";
    fs::path clean = BuildMovie("clean");
    check::Report r = check::CheckMovie({clean});
    std::string svg, error;
    ASSERT_TRUE(check::GraphSvgByDot(r, svg, error)) << error;
    EXPECT_NE(svg.find("Generated by graphviz"), std::string::npos);
    for (const check::Edge &e : r.edges) {
        std::string text;  // as dot writes it: hyphens as character references
        for (char c : e.label) text += c == '-' ? std::string("&#45;") : std::string(1, c);
        EXPECT_NE(svg.find(">" + text + "</text>"), std::string::npos) << e.label;
    }
    // dot draws its edges as Bezier paths ("C"), back edges bent round the nodes.
    EXPECT_NE(svg.find("class=\"edge\""), std::string::npos);
    EXPECT_NE(svg.find(" d=\"M"), std::string::npos);
    EXPECT_NE(svg.find("C"), std::string::npos);
    fs::remove_all(clean);
}

TEST(Checker, DemoMovieHasNoErrors) {
    fs::path demo = fs::current_path() / "demo";
    std::vector<fs::path> discs;
    for (const char *d : {"disc1", "disc2", "disc3"})
        if (fs::is_directory(demo / d / ("TORVA" + std::string(1, d[4]))))
            discs.push_back(demo / d);
    if (discs.empty()) GTEST_SKIP() << "no demo built in " << demo;
    check::Report r = check::CheckMovie(discs);
    EXPECT_EQ(r.errors(), 0) << All(r);
}

}  // namespace

namespace {

// Shot scripts that redirect round a cycle whatever the store holds: no shot
// of it ever takes input. A redirect that depends on the store may let the
// movie out, and is not reported.
TEST(Checker, RedirectLoopsNoInputCanLeave) {
    const std::string picture =
        "backdrop { file \"PIC.LBM\" type picture }\ninput { mode pointer }\n"
        "event timeout { secs 1 avenue end-of-game { chance 1 } }\n";
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> shots;  // name, script
        const char *loop;                                        // the chain, or ""
    } cases[] = {
        {"itself", {{"START", "goto \"START.SHT\""}}, "START.SHT -> START.SHT"},
        {"two shots",
         {{"START", "goto \"A.SHT\""}, {"A", "goto \"START.SHT\""}},
         "START.SHT -> A.SHT -> START.SHT"},
        {"through a variable",
         {{"START", "$NEXT = \"B.SHT\" goto $NEXT"}, {"B", "goto \"B.SHT\""}},
         "B.SHT -> B.SHT"},
        {"out of the loop on a condition",
         {{"START", "if $SEEN == \"1\" { goto \"A.SHT\" } goto \"START.SHT\""},
          {"A", "$SEEN = \"1\""}},
         ""},
        {"a chain that ends", {{"START", "goto \"A.SHT\""}, {"A", "$X = \"1\""}}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> sources;
        for (const auto &[name, script] : c.shots)
            sources.push_back({name, picture + "script { " + script + " }\n"});
        const fs::path movie = ShotsMovie("loop", sources);
        const check::Report r = check::CheckMovie({movie});
        std::vector<std::string> loops;
        for (const check::Finding &f : r.findings)
            if (f.kind == "redirect-loop") loops.push_back(f.text);
        if (*c.loop) {
            ASSERT_EQ(loops.size(), 1u) << All(r);
            EXPECT_NE(loops[0].find(c.loop), std::string::npos) << loops[0];
        } else {
            EXPECT_TRUE(loops.empty()) << All(r);
        }
        fs::remove_all(movie);
    }
}

// Findings about what the player does with events and score variables:
// each case is a small movie of shot sources, and the findings it must give
// (kind and text) and must not give (a kind alone).
TEST(Checker, EventsAndVariablesAsThePlayerTakesThem) {
    const std::string head = "backdrop { file \"PIC.LBM\" type picture }\ninput { mode pointer }\n";
    const std::string end = "event timeout { secs 1 avenue end-of-game { chance 1 } }\n";
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> shots;  // name, source after the head
        std::vector<std::pair<std::string, std::string>> found;  // kind, text
        std::vector<std::string> absent;                         // kinds
    } cases[] = {
        {"a shot without events",
         {{"START", "script { $X = \"1\" }\n"}},
         {{"no-events", "the player waits here for ever"}},
         {}},
        {"a shot whose script always goes on needs none",
         {{"START", "script { $N = \"B\" . \".SHT\" goto $N }\n"}, {"B", end}},
         {},
         {"no-events"}},
        {"a second cancel event",
         {{"START",
           "event cancel { avenue end-of-game { chance 1 } }\n"
           "event cancel { avenue goto \"B.SHT\" { chance 1 } }\n"},
          {"B", end}},
         {{"second-event", "a second cancel event: the player always takes the first (event 1)"},
          {"unreachable", ""}},
         {}},
        {"the disc's last CD is set by the shot that ends it",
         {{"START",
           "script { $CD = \"1\" }\nevent timeout { secs 1 avenue goto \"END1.SHT\" "
           "{ chance 1 } }\n"},
          {"END1",
           "script { $CD = \"2\" }\nevent timeout { secs 1 avenue end-of-disk "
           "{ chance 1 } }\n"}},
         {},
         {"disk-number"}},
        {"the avenue's own script sets CD last",
         {{"START",
           "script { $CD = \"2\" }\nevent timeout { secs 1 avenue end-of-disk "
           "{ chance 1 script { $CD = \"1\" } } }\n"}},
         {{"disk-number", "sets CD to 1, the disc this avenue is on"}},
         {}},
        // The unset variable reads "0", a number, so the player compares numbers and
        // "tired" counts as 0; with the text on the left it compares texts.
        {"comparisons with a variable nothing sets",
         {{"START",
           "script { if $MOOD == \"tired\" { goto \"START.SHT\" } "
           "if \"tired\" == $LEVEL { $X = \"1\" } }\n" +
               end}},
         {{"never-written", "$MOOD == \"tired\" (shot script) is always true"},
          {"never-written", "\"tired\" == $LEVEL (shot script) is always false"}},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> sources;
        for (const auto &[name, source] : c.shots) sources.push_back({name, head + source});
        const fs::path movie = ShotsMovie("events", sources);
        const check::Report r = check::CheckMovie({movie});
        for (const auto &[kind, text] : c.found) {
            bool found = false;
            for (const check::Finding &f : r.findings)
                found |= f.kind == kind && f.text.find(text) != std::string::npos;
            EXPECT_TRUE(found) << kind << ": " << text << "\n" << All(r);
        }
        for (const std::string &kind : c.absent)
            for (const check::Finding &f : r.findings) EXPECT_NE(f.kind, kind) << All(r);
        fs::remove_all(movie);
    }
}

}  // namespace
