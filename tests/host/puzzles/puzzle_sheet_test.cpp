// The puzzles' sheet and the options that write the puzzles away: the PDF as poppler renders and reads it, the SVG
// of the same layout, the paper, and the four files of the two programs, whole or not at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/command_runner.h"
#include "host/puzzles/puzzle_export.h"
#include "host/puzzles/puzzle_files.h"
#include "host/puzzles/puzzle_pdf.h"
#include "host/puzzles/puzzle_sheet.h"
#include "support/png_file.h"

namespace fs = std::filesystem;

namespace {

// Runs the built programs as a reader would and checks the puzzle files they leave, with poppler's
// tools reading the PDFs back. The fixture gives each test a folder of its own and sends commands
// through run, which keeps their output in that folder. Most tests start the headless runner with
// keys and an output folder, then look at status, messages and files. The layout test calls the
// library directly, so that PDF and SVG come from one Sheet. The last test compares the window
// program's files from a saved run with those of the headless runner playing the same keys.
const fs::path golden_dir = fs::path(TQ_SOURCE_DIR) / "tests" / "golden";
const std::string headless = std::string(TQ_BINARY_DIR) + "/src/host/torval-quine-headless";
const std::string window_program = std::string(TQ_BINARY_DIR) + "/src/host/window/torval-quine";

class PuzzleSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short, so that the messages name the files whole.
    static int count = 0;
    // The process id keeps apart test processes that run at the same time, and the count the tests
    // within one process.
    dir = fs::temp_directory_path() / ("tq-pz-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Every command uses the same two files, so a test that needs out.txt or err.txt must read it
  // before the next run.
  CommandResult run(const std::string& command) { return run_command(command, dir / "out.txt", dir / "err.txt"); }
  // The golden walk's puzzles written into DIR by the headless runner.
  CommandResult walk_puzzles(const fs::path& into, const std::string& more = "") {
    // The extra options go in unquoted, so that one string can hold several words, as "--paper
    // letter" does.
    return run(headless + " --keys-file " + quoted((golden_dir / "walk.keys").string()) + " --shots " +
               quoted((dir / "shots").string()) + " --puzzles " + quoted(into.string()) + " " + more);
  }
  fs::path dir;
};

TEST_F(PuzzleSheet, PagesAsLookedAt) {
  // The paper is named so that the pages match the golden pictures whatever paper the system
  // prefers.
  ASSERT_EQ(walk_puzzles(dir / "p", "--paper letter").status, 0) << slurp(dir / "err.txt");
  ASSERT_EQ(run("pdftoppm -r 36 -gray -png " + quoted((dir / "p" / "puzzles.pdf").string()) + " " +
                quoted((dir / "page").string()))
                .status,
            0)
      << slurp(dir / "err.txt");
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    std::string name = "-" + std::to_string(page) + ".png";
    PngPicture golden = read_png_file(golden_dir / "puzzles" / ("sheet-letter" + name));
    PngPicture shown = read_png_file(dir / ("page" + name));
    // Both pictures must be whole and of one size before the loop below uses the golden picture's
    // indices on the other.
    ASSERT_TRUE(golden.whole && shown.whole);
    ASSERT_EQ(shown.width, golden.width);
    ASSERT_EQ(shown.height, golden.height);
    // With -gray the three channels of a pixel are equal, so red alone tells whether it differs.
    size_t differing = 0;
    for (size_t i = 0; i < golden.colours.size(); ++i)
      differing += golden.colours[i].red != shown.colours[i].red;
    EXPECT_EQ(differing, 0u);
  }
  // The loop looks at pages 1 to 3 only; this finds a sheet that has run over onto a fourth.
  EXPECT_FALSE(fs::exists(dir / "page-4.png"));
}

// Every text of the layout, once and in order, in the SVG; every clue, instruction and heading in the PDF's text.
TEST_F(PuzzleSheet, PdfAndSvgCarryTheSameTextsAndEveryClue) {
  PuzzleEntries entries = solved_entries();
  Sheet sheet = lay_out_sheet(entries, a4_paper());
  std::string pdf, error;
  ASSERT_TRUE(sheet_pdf(sheet, pdf, error)) << error;
  std::ofstream(dir / "sheet.pdf", std::ios::binary) << pdf;
  // The final dash sends the text to standard output, which run keeps in out.txt.
  ASSERT_EQ(run("pdftotext -enc UTF-8 " + quoted((dir / "sheet.pdf").string()) + " -").status, 0);
  const std::string text = slurp(dir / "out.txt");
  for (const auto* list : {&crossword_puzzle().across, &crossword_puzzle().down})
    for (const CrosswordEntry& e : *list) EXPECT_NE(text.find(e.clue_utf8), std::string::npos) << e.clue_utf8;
  for (const std::string& line : crossnumber_puzzle().instructions) EXPECT_NE(text.find(line), std::string::npos);
  for (const char* heading : {"ACROSS", "DOWN", "Velmorine Crossword", "VexumTEASER", "Solutions", "= 29"})
    EXPECT_NE(text.find(heading), std::string::npos) << heading;

  for (size_t page = 0; page < sheet.pages.size(); ++page) {
    SCOPED_TRACE(page);
    std::string svg = sheet_page_svg(sheet, page), svg_texts;
    for (size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
      size_t start = svg.find('>', at) + 1;
      std::string t = svg.substr(start, svg.find("</text>", start) - start);
      // The ampersand comes last: "&amp;lt;" then becomes "&lt;" and stays so, where undoing it
      // first would go on to make "<".
      for (auto [escaped, plain] : {std::pair{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (size_t e = t.find(escaped); e != std::string::npos; e = t.find(escaped))
          t.replace(e, std::string(escaped).size(), plain);
      svg_texts += t + "\n";
    }
    EXPECT_EQ(svg_texts, sheet_page_texts(sheet, page));
    // Every text of the page reaches the PDF.
    std::string line;
    // Each text was added with its newline, so this splitting reaches the last one too.
    for (size_t start = 0, end; (end = svg_texts.find('\n', start)) != std::string::npos; start = end + 1) {
      line = svg_texts.substr(start, end - start);
      EXPECT_NE(text.find(line), std::string::npos) << line;
    }
  }
}

TEST_F(PuzzleSheet, PaperIsLetterOrA4AndTheSystemsThroughLibpaper) {
  struct PaperCase {
    const char* choice;
    const char* size;
  };
  // At 72 points to the inch, 8.5 by 11 inches are 612 by 792 points, and 210 by 297 mm are about
  // 595.276 by 841.89.
  for (PaperCase paper : {PaperCase{"letter", "612 x 792 pts (letter)"}, PaperCase{"a4", "595.276 x 841.89 pts (A4)"}}) {
    SCOPED_TRACE(paper.choice);
    fs::path into = dir / paper.choice;
    ASSERT_EQ(run(headless + " --keys 'x x {Esc}' --puzzles " + quoted(into.string()) + " --paper " + paper.choice)
                  .status,
              0);
    ASSERT_EQ(run("pdfinfo " + quoted((into / "puzzles.pdf").string())).status, 0);
    std::string info = slurp(dir / "out.txt");
    EXPECT_NE(info.find(paper.size), std::string::npos) << info;
    size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // Skips the 6 characters of "Pages:"; stoi passes over the spaces after it and stops at the
    // end of the number.
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 3) << info;
    ASSERT_EQ(run("pdffonts " + quoted((into / "puzzles.pdf").string())).status, 0);
    std::string fonts = slurp(dir / "out.txt");
    EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos);
    EXPECT_EQ(fonts.find(" no  "), std::string::npos) << "a font not embedded:\n" << fonts;
  }
  const char* before = std::getenv("PAPERSIZE");
  // Copied now, because setenv may overwrite or free the text that getenv pointed to. Afterwards
  // the pointer is only compared with null, which tells an unset variable from an empty one.
  std::string saved = before != nullptr ? before : "";
  ::setenv("PAPERSIZE", "letter", 1);
  // An EXPECT goes on after a failure, so the lines that put the variable back for later tests are
  // still reached.
  EXPECT_EQ(system_paper().name, "letter");
  ::setenv("PAPERSIZE", "a4", 1);
  EXPECT_EQ(system_paper().name, "a4");
  if (before != nullptr) ::setenv("PAPERSIZE", saved.c_str(), 1);
  else ::unsetenv("PAPERSIZE");
}

TEST_F(PuzzleSheet, HeadlessRunnerWritesAndNamesTheFourFiles) {
  // Neither new nor new/p exists yet, so the program has to make both levels of the folder.
  CommandResult r = run(headless + " --keys 'x x c B 0 {Esc}' --puzzles " + quoted((dir / "new" / "p").string()));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string names;
  for (const char* name : puzzle_file_names) {
    names += (dir / "new" / "p" / name).string() + "\n";
    EXPECT_GT(fs::file_size(dir / "new" / "p" / name), 0u) << name;
  }
  // The names must be the last thing printed, with other output allowed before them. Without this
  // check a shorter output would make the subtraction wrap, and substr would throw.
  ASSERT_GE(r.out.size(), names.size());
  EXPECT_EQ(r.out.substr(r.out.size() - names.size()), names);
  EXPECT_NE(slurp(dir / "new" / "p" / "crossword.ipuz").find("\"saved\": [\n    [\"B\", \"\""), std::string::npos);

  // A script that runs out writes them too, with the status of a script that ran out.
  r = run(headless + " --keys 'x x b 4' --puzzles " + quoted((dir / "out").string()));
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(fs::exists(dir / "out" / "crossnumber.ipuz"));
  // A paper without --puzzles has nothing to apply to, and counts as a wrong command line with
  // status 2.
  r = run(headless + " --keys 'x' --paper a4");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--paper"), std::string::npos) << r.err;
}

// A folder that cannot take the files: each is named with status 4, and nothing of the write is left.
TEST_F(PuzzleSheet, AFolderThatCannotTakeTheFilesIsNamedAndLeftAsItWas) {
  std::ofstream(dir / "a-file") << "not a folder";
  CommandResult r = run(headless + " --keys 'x x {Esc}' --puzzles " + quoted((dir / "a-file").string()));
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find("cannot make the puzzle folder"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("a-file"), std::string::npos) << r.err;

  // A folder standing at one of the names: the write fails there, and no file of the four is written or left
  // at a temporary name.
  fs::create_directories(dir / "p" / "crossword.puz");
  r = run(headless + " --keys 'x x {Esc}' --puzzles " + quoted((dir / "p").string()));
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find("crossword.puz"), std::string::npos) << r.err;
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir / "p")) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"crossword.puz"});
  EXPECT_EQ(r.out.find("puzzles.pdf"), std::string::npos) << "a file that was not written is named";
}

TEST_F(PuzzleSheet, KeptRunGivesTheFilesOfTheSameKeysAndABadOneIsRefused) {
  if (!fs::exists(window_program)) GTEST_SKIP() << "the window's program is not built";
  std::ofstream(dir / "run.keys") << "{kept run}\nx\nx\nc\nB\n{Right}\nU\n";
  CommandResult r = run(window_program + " --resume " + quoted((dir / "run.keys").string()) + " --puzzles " +
                        quoted((dir / "kept").string()));
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so a resumed run that writes puzzles prints the four names and
  // no magazine page.
  EXPECT_EQ(r.out, (dir / "kept" / "puzzles.pdf").string() + "\n" + (dir / "kept" / "crossword.ipuz").string() +
                       "\n" + (dir / "kept" / "crossword.puz").string() + "\n" +
                       (dir / "kept" / "crossnumber.ipuz").string() + "\n");
  // The saved keys end inside the crossword without leaving the magazine, so this run stops as a
  // script that ran out, which still writes its files.
  run(headless + " --keys-file " + quoted((dir / "run.keys").string()) + " --puzzles " +
      quoted((dir / "played").string()));
  for (const char* name : puzzle_file_names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(slurp(dir / "kept" / name), slurp(dir / "played" / name));
  }

  // A save that does not read, and a file that is no kept run at all: each named, nothing written, each left
  // as it was.
  struct BadSave {
    const char* name;
    const char* text;
    const char* said;
  };
  // The first file has the opening line of a kept run but a key that does not exist, and the
  // message must name that key. The second has good keys without the opening line, and the message
  // must name the file.
  for (BadSave bad : {BadSave{"bad.keys", "{kept run}\nx\n{Nonsense}\n", "{Nonsense}"},
                      BadSave{"notes.txt", "x\nx\nc\n", "notes.txt"}}) {
    SCOPED_TRACE(bad.name);
    std::ofstream(dir / bad.name) << bad.text;
    r = run(window_program + " --resume " + quoted((dir / bad.name).string()) + " --puzzles " +
            quoted((dir / "refused").string()));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the saved run is not used"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(bad.said), std::string::npos) << r.err;
    // The folder must not even be made, so the save has to be read and refused before any output
    // starts.
    EXPECT_FALSE(fs::exists(dir / "refused"));
    EXPECT_EQ(slurp(dir / bad.name), bad.text);
  }
}

}  // namespace
