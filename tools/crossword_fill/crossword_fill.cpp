// crossword_fill: fills a crossword grid with dictionary words.
//
// Reads a grid file (one line per row, '#' for a blocked square, '.' for an
// open square, or a capital letter for a square whose letter is fixed) and
// one or more word lists, and prints a fill in which every across and down
// entry (two or more squares) is a word of the lists, no word used twice.
//
// The search is a backtracking search over the entries: at every step it
// picks the open entry with the fewest fitting words (most-constrained
// first), tries its candidates in order of preference, and backs up as soon
// as some entry has no fitting word left. Candidate sets are bit sets per
// (length, position, letter), so counting the fitting words of an entry is
// a handful of AND and popcount operations.
//
// Word preference: words of the --prefer lists come first (tier 0), then
// those only in the --words lists (tier 1); within a tier the order is
// shuffled by the seed, so different seeds give different fills.
//
// Build: g++ -std=c++20 -O2 -o crossword_fill crossword_fill.cpp

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct Slot {
    int number = 0;
    bool across = true;
    std::vector<int> cells;  // indices into the grid, row * width + column
};

struct Lexicon {
    // words[length] holds the candidate words of that length, best first
    std::map<int, std::vector<std::string>> words;
    std::map<int, std::vector<int>> tiers;
    // masks[length][position * 26 + letter] = bit set of the words of that
    // length with that letter at that position
    std::map<int, std::vector<std::vector<std::uint64_t>>> masks;
};

struct Options {
    std::string grid_file;
    std::vector<std::string> prefer_files;
    std::vector<std::string> word_files;
    std::vector<std::string> reject_files;
    unsigned seed = 1;
    long max_nodes = 2000000;
    int restarts = 20;
    int max_fallback = 1000;  // most tier-1 words allowed in one fill
    int fills = 1;            // how many fills to print (from successive seeds)
};

bool plain_word(const std::string& w) {
    if (w.empty()) return false;
    for (char ch : w)
        if (ch < 'a' || ch > 'z') return false;
    return true;
}

std::vector<std::string> read_lines(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << "cannot read " << file << "\n";
        std::exit(2);
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::set<std::string> read_word_set(const std::vector<std::string>& files) {
    std::set<std::string> result;
    for (const auto& f : files)
        for (const auto& w : read_lines(f))
            if (plain_word(w)) result.insert(w);
    return result;
}

// Entries of the grid, numbered by the usual rule: scanning row by row,
// an open square takes the next number when it begins an across or a down
// entry of two or more squares.
std::vector<Slot> find_slots(const std::vector<std::string>& grid, int width) {
    const int height = static_cast<int>(grid.size());
    auto open = [&](int r, int c) {
        return r >= 0 && r < height && c >= 0 && c < width && grid[r][c] != '#';
    };
    std::vector<Slot> slots;
    int number = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            if (!open(r, c)) continue;
            bool starts_across = !open(r, c - 1) && open(r, c + 1);
            bool starts_down = !open(r - 1, c) && open(r + 1, c);
            if (!starts_across && !starts_down) continue;
            ++number;
            if (starts_across) {
                Slot s{number, true, {}};
                for (int k = c; open(r, k); ++k) s.cells.push_back(r * width + k);
                slots.push_back(s);
            }
            if (starts_down) {
                Slot s{number, false, {}};
                for (int k = r; open(k, c); ++k) s.cells.push_back(k * width + c);
                slots.push_back(s);
            }
        }
    return slots;
}

Lexicon build_lexicon(const Options& opt, const std::set<int>& lengths) {
    std::set<std::string> rejects = read_word_set(opt.reject_files);
    std::set<std::string> preferred = read_word_set(opt.prefer_files);
    std::set<std::string> all = read_word_set(opt.word_files);
    for (const auto& w : preferred) all.insert(w);

    std::mt19937 rng(opt.seed);
    Lexicon lex;
    for (int len : lengths) {
        std::vector<std::string> tier0, tier1;
        for (const auto& w : all) {
            if (static_cast<int>(w.size()) != len || rejects.count(w)) continue;
            (preferred.count(w) ? tier0 : tier1).push_back(w);
        }
        std::shuffle(tier0.begin(), tier0.end(), rng);
        std::shuffle(tier1.begin(), tier1.end(), rng);
        auto& words = lex.words[len];
        auto& tiers = lex.tiers[len];
        for (auto& w : tier0) { words.push_back(w); tiers.push_back(0); }
        for (auto& w : tier1) { words.push_back(w); tiers.push_back(1); }
        const std::size_t blocks = (words.size() + 63) / 64;
        auto& m = lex.masks[len];
        m.assign(static_cast<std::size_t>(len) * 26,
                 std::vector<std::uint64_t>(blocks, 0));
        for (std::size_t i = 0; i < words.size(); ++i)
            for (int p = 0; p < len; ++p)
                m[p * 26 + (words[i][p] - 'a')][i / 64] |= std::uint64_t{1} << (i % 64);
    }
    return lex;
}

class Search {
public:
    Search(const std::vector<Slot>& slots, const Lexicon& lex,
           std::vector<char> letters, const Options& opt)
        : slots_(slots), lex_(lex), letters_(std::move(letters)), opt_(opt),
          filled_(slots.size(), false), chosen_(slots.size()) {}

    bool run() { return step(0); }
    long nodes() const { return nodes_; }
    const std::vector<char>& letters() const { return letters_; }
    const std::vector<std::string>& chosen() const { return chosen_; }

private:
    // Bit set of the words that fit the entry's current letters.
    std::vector<std::uint64_t> fitting(const Slot& s) const {
        const int len = static_cast<int>(s.cells.size());
        const auto& m = lex_.masks.at(len);
        const std::size_t n = lex_.words.at(len).size();
        std::vector<std::uint64_t> bits((n + 63) / 64, ~std::uint64_t{0});
        if (n % 64) bits.back() = (std::uint64_t{1} << (n % 64)) - 1;
        for (int p = 0; p < len; ++p) {
            char ch = letters_[s.cells[p]];
            if (ch == '.') continue;
            const auto& lm = m[p * 26 + (ch - 'A')];
            for (std::size_t b = 0; b < bits.size(); ++b) bits[b] &= lm[b];
        }
        return bits;
    }

    static long count(const std::vector<std::uint64_t>& bits) {
        long c = 0;
        for (auto b : bits) c += __builtin_popcountll(b);
        return c;
    }

    bool step(int fallback_used) {
        if (++nodes_ > opt_.max_nodes) return false;
        int best = -1;
        long best_count = 0;
        std::vector<std::uint64_t> best_bits;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (filled_[i]) continue;
            auto bits = fitting(slots_[i]);
            long c = count(bits);
            if (c == 0) return false;
            if (best < 0 || c < best_count) {
                best = static_cast<int>(i);
                best_count = c;
                best_bits = std::move(bits);
            }
        }
        if (best < 0) return true;  // every entry filled

        const Slot& s = slots_[best];
        const int len = static_cast<int>(s.cells.size());
        const auto& words = lex_.words.at(len);
        const auto& tiers = lex_.tiers.at(len);
        std::vector<char> saved(len);
        for (int p = 0; p < len; ++p) saved[p] = letters_[s.cells[p]];
        filled_[best] = true;
        for (std::size_t b = 0; b < best_bits.size(); ++b) {
            for (std::uint64_t bits = best_bits[b]; bits; bits &= bits - 1) {
                const std::size_t i = b * 64 + __builtin_ctzll(bits);
                const std::string& w = words[i];
                const int extra = tiers[i];
                if (fallback_used + extra > opt_.max_fallback) continue;
                if (used_.count(w)) continue;
                for (int p = 0; p < len; ++p) letters_[s.cells[p]] = w[p] - 'a' + 'A';
                used_.insert(w);
                chosen_[best] = w;
                if (step(fallback_used + extra)) return true;
                used_.erase(w);
                if (nodes_ > opt_.max_nodes) break;
            }
            if (nodes_ > opt_.max_nodes) break;
        }
        for (int p = 0; p < len; ++p) letters_[s.cells[p]] = saved[p];
        filled_[best] = false;
        chosen_[best].clear();
        return false;
    }

    const std::vector<Slot>& slots_;
    const Lexicon& lex_;
    std::vector<char> letters_;
    const Options& opt_;
    std::vector<bool> filled_;
    std::vector<std::string> chosen_;
    std::set<std::string> used_;
    long nodes_ = 0;
};

void usage() {
    std::cerr <<
        "usage: crossword_fill --grid FILE [--prefer LIST]... [--words LIST]...\n"
        "                      [--reject LIST]... [--seed N] [--restarts N]\n"
        "                      [--max-nodes N] [--max-fallback N] [--fills N]\n";
    std::exit(2);
}

Options parse_options(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (a == "--grid") opt.grid_file = value();
        else if (a == "--prefer") opt.prefer_files.push_back(value());
        else if (a == "--words") opt.word_files.push_back(value());
        else if (a == "--reject") opt.reject_files.push_back(value());
        else if (a == "--seed") opt.seed = static_cast<unsigned>(std::stoul(value()));
        else if (a == "--restarts") opt.restarts = std::stoi(value());
        else if (a == "--max-nodes") opt.max_nodes = std::stol(value());
        else if (a == "--max-fallback") opt.max_fallback = std::stoi(value());
        else if (a == "--fills") opt.fills = std::stoi(value());
        else usage();
    }
    if (opt.grid_file.empty() || (opt.prefer_files.empty() && opt.word_files.empty()))
        usage();
    return opt;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt = parse_options(argc, argv);
    std::vector<std::string> grid;
    for (auto& line : read_lines(opt.grid_file))
        if (!line.empty()) grid.push_back(line);
    if (grid.empty()) { std::cerr << "empty grid\n"; return 2; }
    const int width = static_cast<int>(grid[0].size());
    for (const auto& row : grid)
        if (static_cast<int>(row.size()) != width) {
            std::cerr << "grid rows differ in length\n";
            return 2;
        }

    std::vector<Slot> slots = find_slots(grid, width);
    std::set<int> lengths;
    for (const auto& s : slots) lengths.insert(static_cast<int>(s.cells.size()));

    std::vector<char> start;
    for (const auto& row : grid)
        for (char ch : row) start.push_back(ch == '#' ? '#' : (ch >= 'A' && ch <= 'Z' ? ch : '.'));

    int printed = 0;
    for (int attempt = 0; attempt < opt.restarts && printed < opt.fills; ++attempt) {
        Options o = opt;
        o.seed = opt.seed + static_cast<unsigned>(attempt);
        Lexicon lex = build_lexicon(o, lengths);
        Search search(slots, lex, start, o);
        bool ok = search.run();
        std::cerr << "seed " << o.seed << ": " << (ok ? "filled" : "no fill")
                  << " after " << search.nodes() << " nodes\n";
        if (!ok) continue;

        ++printed;
        std::cout << "# fill " << printed << " (seed " << o.seed << ")\n";
        const auto& letters = search.letters();
        for (std::size_t r = 0; r < grid.size(); ++r)
            std::cout << std::string(letters.begin() + r * width,
                                     letters.begin() + (r + 1) * width) << "\n";
        for (int pass = 0; pass < 2; ++pass) {
            std::cout << (pass == 0 ? "across:" : "down:") << "\n";
            for (std::size_t i = 0; i < slots.size(); ++i) {
                if (slots[i].across != (pass == 0)) continue;
                const std::string& w = search.chosen()[i];
                const auto& words = lex.words.at(static_cast<int>(w.size()));
                const auto pos = std::find(words.begin(), words.end(), w) - words.begin();
                std::cout << "  " << slots[i].number << " " << w
                          << (lex.tiers.at(static_cast<int>(w.size()))[pos] ? "  (fallback)" : "")
                          << "\n";
            }
        }
    }
    return printed > 0 ? 0 : 1;
}
