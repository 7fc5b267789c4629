// Our display layer against other 2D drawing libraries on the same work:
// lines, circles, 200-degree arcs, filled boxes, a screen of text and a
// flood fill of the empty screen, each on a 640 x 480 picture. Each library
// draws the same scene in its own way: 8-bit pictures where it has them,
// 32-bit otherwise, no antialiasing. The two sides are timed in paired rounds
// (one batch of ours, one batch of the peer's, again and again) and the median
// of the rounds' ratios is printed: a ratio above 1 means the peer took
// longer. Built with whichever of the libraries are found.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "display/display.h"
#include "display/display_state.h"

#ifdef TQ_PEER_PIXMAN
#include <pixman.h>
#endif
#ifdef TQ_PEER_CAIRO
#include <cairo.h>
#endif
#ifdef TQ_PEER_SDL2_GFX
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#endif
#ifdef TQ_PEER_GD
#include <gd.h>
#include <gdfontl.h>
#endif
#ifdef TQ_PEER_ALLEGRO
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>
#endif
#ifdef TQ_PEER_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int width = 640, height = 480;

// ---------------------------------------------------------------------------
// The scene, the same for every library.

struct Line {
  int x0, y0, x1, y1;
};
struct Circle {
  int x, y, r;
};
struct Box {
  int x0, y0, x1, y1;
};

struct Scene {
  std::vector<Line> lines;
  std::vector<Circle> circles;  // also the centres and radii of the arcs
  std::vector<Box> boxes;
  double arc_start = 0.5, arc_end = 0.5 + 200 * pi / 180;
  std::vector<std::string> text_rows;  // 30 rows of 80 characters
};

Scene make_scene() {
  Scene s;
  std::mt19937 random(15);
  auto integer = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int i = 0; i < 200; ++i) s.lines.push_back({integer(0, 639), integer(0, 479), integer(0, 639), integer(0, 479)});
  for (int i = 0; i < 50; ++i) {
    const int r = integer(10, 200);
    s.circles.push_back({integer(r, 639 - r), integer(std::min(r, 240), std::max(479 - r, 240)), r});
  }
  for (int i = 0; i < 100; ++i) s.boxes.push_back({integer(0, 600), integer(0, 440), integer(0, 639), integer(0, 479)});
  for (int row = 0; row < 30; ++row) {
    std::string text;
    for (int c = 0; c < 80; ++c) text.push_back(static_cast<char>('!' + (row * 80 + c) % 94));
    s.text_rows.push_back(text);
  }
  return s;
}

const Scene scene = make_scene();

// One library's six operations; an empty one is missing from the library.
struct Operations {
  std::function<void()> lines, circles, arcs, boxes, text, fill;
};

const char* const operation_names[] = {"lines", "circles", "arcs", "boxes", "text", "fill"};

std::function<void()> Operations::*const operation_members[] = {
    &Operations::lines, &Operations::circles, &Operations::arcs, &Operations::boxes, &Operations::text,
    &Operations::fill};

// ---------------------------------------------------------------------------
// Ours.

// Each library floods a picture of its own, one colour all over: each fill paints all of it in the other colour.
struct Ours {
  DisplayState d, flooded;
  int colour = 1;
  Ours() {
    set_screen_mode(d, graphics_mode);
    set_screen_mode(flooded, graphics_mode);
  }
  int next_colour() { return colour = 3 - colour; }
  Operations operations() {
    return {
        [this] {
          const int c = next_colour();
          for (const Line& l : scene.lines) draw_line(d, at(l.x0, l.y0), at(l.x1, l.y1), c);
        },
        [this] {
          const int c = next_colour();
          for (const Circle& k : scene.circles) draw_arc(d, at(k.x, k.y), k.r, c);
        },
        [this] {
          const int c = next_colour();
          for (const Circle& k : scene.circles) draw_arc(d, at(k.x, k.y), k.r, c, {scene.arc_start, scene.arc_end, {}});
        },
        [this] {
          const int c = next_colour();
          for (const Box& b : scene.boxes) fill_box(d, at(b.x0, b.y0), at(b.x1, b.y1), c);
        },
        [this] {
          set_text_colour(d, next_colour());
          for (int row = 0; row < 30; ++row) {
            move_text_cursor(d, row + 1, 1);
            print_text(d, scene.text_rows[row]);
          }
        },
        [this] {
          // The empty screen, flooded in the other colour from its middle, bounded by a colour it does not hold.
          flood_fill(flooded, at(320, 240), next_colour(), 15);
        },
    };
  }
};

// ---------------------------------------------------------------------------
// The peers.

#ifdef TQ_PEER_PIXMAN
// Pixman has no lines, curves, text or flood fill; its solid rectangle fill is the box.
struct Pixman {
  std::vector<uint32_t> bits = std::vector<uint32_t>(width * height / 4, 0);  // 8 bits a pixel
  uint32_t colour = 1;
  Operations operations() {
    Operations o;
    o.boxes = [this] {
      colour = 3 - colour;
      for (const Box& b : scene.boxes) {
        const int x = std::min(b.x0, b.x1), y = std::min(b.y0, b.y1);
        pixman_fill(bits.data(), width / 4, 8, x, y, std::abs(b.x1 - b.x0) + 1, std::abs(b.y1 - b.y0) + 1, colour);
      }
    };
    return o;
  }
};
#endif

#ifdef TQ_PEER_CAIRO
// Cairo on an 8-bit alpha picture, without antialiasing; no flood fill.
struct Cairo {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  double alpha = 1;
  Cairo() {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
  }
  ~Cairo() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void next_colour() {
    alpha = alpha == 1 ? 0.5 : 1;
    cairo_set_source_rgba(cr, 0, 0, 0, alpha);
  }
  Operations operations() {
    Operations o;
    o.lines = [this] {
      next_colour();
      for (const Line& l : scene.lines) {
        cairo_move_to(cr, l.x0 + 0.5, l.y0 + 0.5);
        cairo_line_to(cr, l.x1 + 0.5, l.y1 + 0.5);
        cairo_stroke(cr);
      }
    };
    o.circles = [this] {
      next_colour();
      for (const Circle& k : scene.circles) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, k.x + 0.5, k.y + 0.5, k.r, 0, 2 * pi);
        cairo_stroke(cr);
      }
    };
    o.arcs = [this] {
      next_colour();
      for (const Circle& k : scene.circles) {
        cairo_new_sub_path(cr);
        // Counter-clockwise on the screen: cairo's angles run clockwise, so negated and reversed.
        cairo_arc(cr, k.x + 0.5, k.y + 0.5, k.r, -scene.arc_end, -scene.arc_start);
        cairo_stroke(cr);
      }
    };
    o.boxes = [this] {
      next_colour();
      for (const Box& b : scene.boxes) {
        cairo_rectangle(cr, std::min(b.x0, b.x1), std::min(b.y0, b.y1), std::abs(b.x1 - b.x0) + 1,
                        std::abs(b.y1 - b.y0) + 1);
        cairo_fill(cr);
      }
    };
    o.text = [this] {
      next_colour();
      for (int row = 0; row < 30; ++row) {
        cairo_move_to(cr, 0, 16 * row + 12);
        cairo_show_text(cr, scene.text_rows[row].c_str());
      }
    };
    return o;
  }
};
#endif

#ifdef TQ_PEER_SDL2_GFX
// SDL2_gfx through SDL's software renderer on a 32-bit picture; its own 8 x 8 font; no flood fill.
struct Sdl2Gfx {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  Uint8 shade = 255;
  ~Sdl2Gfx() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  Uint8 next_shade() { return shade = shade == 255 ? 128 : 255; }
  Operations operations() {
    Operations o;
    if (renderer == nullptr) return o;
    o.lines = [this] {
      const Uint8 s = next_shade();
      for (const Line& l : scene.lines) lineRGBA(renderer, l.x0, l.y0, l.x1, l.y1, s, s, s, 255);
    };
    o.circles = [this] {
      const Uint8 s = next_shade();
      for (const Circle& k : scene.circles) circleRGBA(renderer, k.x, k.y, k.r, s, s, s, 255);
    };
    o.arcs = [this] {
      const Uint8 s = next_shade();
      // Degrees clockwise from the right: the same 200 degrees, mirrored into its angles.
      const int start = static_cast<int>(std::lround(360 - scene.arc_end * 180 / pi));
      const int end = static_cast<int>(std::lround(360 - scene.arc_start * 180 / pi));
      for (const Circle& k : scene.circles) arcRGBA(renderer, k.x, k.y, k.r, start, end, s, s, s, 255);
    };
    o.boxes = [this] {
      const Uint8 s = next_shade();
      for (const Box& b : scene.boxes) boxRGBA(renderer, b.x0, b.y0, b.x1, b.y1, s, s, s, 255);
    };
    o.text = [this] {
      const Uint8 s = next_shade();
      for (int row = 0; row < 30; ++row) stringRGBA(renderer, 0, 16 * row, scene.text_rows[row].c_str(), s, s, s, 255);
    };
    return o;
  }
};
#endif

#ifdef TQ_PEER_GD
// libgd on a palette picture (8 bits a pixel), its 8 x 16 font, and its fill up to a border colour.
struct Gd {
  gdImagePtr image = gdImageCreate(width, height), flooded = gdImageCreate(width, height);
  int colours[3] = {};
  int border = 0;  // a colour the flooded picture never holds
  int colour = 1;
  Gd() {
    for (gdImagePtr picture : {image, flooded}) {
      colours[0] = gdImageColorAllocate(picture, 0, 0, 0);
      colours[1] = gdImageColorAllocate(picture, 255, 255, 255);
      colours[2] = gdImageColorAllocate(picture, 128, 128, 128);
      border = gdImageColorAllocate(picture, 255, 0, 0);
    }
  }
  ~Gd() {
    gdImageDestroy(image);
    gdImageDestroy(flooded);
  }
  int next_colour() { return colours[colour = 3 - colour]; }
  Operations operations() {
    Operations o;
    o.lines = [this] {
      const int c = next_colour();
      for (const Line& l : scene.lines) gdImageLine(image, l.x0, l.y0, l.x1, l.y1, c);
    };
    o.circles = [this] {
      const int c = next_colour();
      for (const Circle& k : scene.circles) gdImageArc(image, k.x, k.y, 2 * k.r, 2 * k.r, 0, 360, c);
    };
    o.arcs = [this] {
      const int c = next_colour();
      // Degrees clockwise from the right.
      const int start = static_cast<int>(std::lround(360 - scene.arc_end * 180 / pi));
      const int end = static_cast<int>(std::lround(360 - scene.arc_start * 180 / pi));
      for (const Circle& k : scene.circles) gdImageArc(image, k.x, k.y, 2 * k.r, 2 * k.r, start, end, c);
    };
    o.boxes = [this] {
      const int c = next_colour();
      for (const Box& b : scene.boxes) {
        gdImageFilledRectangle(image, std::min(b.x0, b.x1), std::min(b.y0, b.y1), std::max(b.x0, b.x1),
                               std::max(b.y0, b.y1), c);
      }
    };
    o.text = [this] {
      const int c = next_colour();
      gdFontPtr font = gdFontGetLarge();
      for (int row = 0; row < 30; ++row) {
        gdImageString(image, font, 0, 16 * row,
                      reinterpret_cast<unsigned char*>(const_cast<char*>(scene.text_rows[row].c_str())), c);
      }
    };
    o.fill = [this] { gdImageFillToBorder(flooded, 320, 240, border, next_colour()); };
    return o;
  }
};
#endif

#ifdef TQ_PEER_ALLEGRO
// Allegro 5 on a memory picture (32 bits a pixel), its builtin 8 x 8 font; no flood fill.
struct Allegro {
  ALLEGRO_BITMAP* bitmap = nullptr;
  ALLEGRO_FONT* font = nullptr;
  float shade = 1;
  Allegro() {
    if (!al_init() || !al_init_primitives_addon() || !al_init_font_addon()) return;
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ARGB_8888);
    bitmap = al_create_bitmap(width, height);
    font = al_create_builtin_font();
    al_set_target_bitmap(bitmap);
  }
  ~Allegro() {
    if (font) al_destroy_font(font);
    if (bitmap) al_destroy_bitmap(bitmap);
  }
  // The library's colour record, as its colour constructor gives it.
  using Colour = decltype(al_map_rgb_f(0, 0, 0));
  Colour next_colour() {
    shade = shade == 1 ? 0.5f : 1;
    return al_map_rgb_f(shade, shade, shade);
  }
  Operations operations() {
    Operations o;
    if (bitmap == nullptr || font == nullptr) return o;
    o.lines = [this] {
      const Colour c = next_colour();
      for (const Line& l : scene.lines) al_draw_line(l.x0 + 0.5f, l.y0 + 0.5f, l.x1 + 0.5f, l.y1 + 0.5f, c, 0);
    };
    o.circles = [this] {
      const Colour c = next_colour();
      for (const Circle& k : scene.circles) al_draw_circle(k.x + 0.5f, k.y + 0.5f, k.r, c, 0);
    };
    o.arcs = [this] {
      const Colour c = next_colour();
      // Allegro's angles run clockwise on the screen: start at minus the end, sweep the arc's length.
      const float start = static_cast<float>(-scene.arc_end), delta = static_cast<float>(scene.arc_end - scene.arc_start);
      for (const Circle& k : scene.circles) al_draw_arc(k.x + 0.5f, k.y + 0.5f, k.r, start, delta, c, 0);
    };
    o.boxes = [this] {
      const Colour c = next_colour();
      for (const Box& b : scene.boxes) {
        al_draw_filled_rectangle(std::min(b.x0, b.x1), std::min(b.y0, b.y1), std::max(b.x0, b.x1) + 1,
                                 std::max(b.y0, b.y1) + 1, c);
      }
    };
    o.text = [this] {
      const Colour c = next_colour();
      for (int row = 0; row < 30; ++row) al_draw_text(font, c, 0, 16 * row, 0, scene.text_rows[row].c_str());
    };
    return o;
  }
};
#endif

#ifdef TQ_PEER_OPENCV
// OpenCV on an 8-bit picture, 8-connected lines; its stroke font; its flood fill, 4-connected.
struct OpenCv {
  cv::Mat image = cv::Mat::zeros(height, width, CV_8UC1), flooded = cv::Mat::zeros(height, width, CV_8UC1);
  int colour = 1;
  int next_colour() { return colour = 3 - colour; }
  Operations operations() {
    Operations o;
    o.lines = [this] {
      const cv::Scalar c(next_colour());
      for (const Line& l : scene.lines) cv::line(image, {l.x0, l.y0}, {l.x1, l.y1}, c, 1, cv::LINE_8);
    };
    o.circles = [this] {
      const cv::Scalar c(next_colour());
      for (const Circle& k : scene.circles) cv::circle(image, {k.x, k.y}, k.r, c, 1, cv::LINE_8);
    };
    o.arcs = [this] {
      const cv::Scalar c(next_colour());
      // Degrees clockwise on the screen.
      const double start = 360 - scene.arc_end * 180 / pi, end = 360 - scene.arc_start * 180 / pi;
      for (const Circle& k : scene.circles) {
        cv::ellipse(image, {k.x, k.y}, {k.r, k.r}, 0, start, end, c, 1, cv::LINE_8);
      }
    };
    o.boxes = [this] {
      const cv::Scalar c(next_colour());
      for (const Box& b : scene.boxes) cv::rectangle(image, {b.x0, b.y0}, {b.x1, b.y1}, c, cv::FILLED, cv::LINE_8);
    };
    o.text = [this] {
      const cv::Scalar c(next_colour());
      for (int row = 0; row < 30; ++row) {
        cv::putText(image, scene.text_rows[row], {0, 16 * row + 12}, cv::FONT_HERSHEY_PLAIN, 0.8, c, 1, cv::LINE_8);
      }
    };
    o.fill = [this] {
      // The picture is one colour before each fill (the other colour of the last one): the whole of it is flooded.
      cv::floodFill(flooded, {320, 240}, cv::Scalar(next_colour()), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
    };
    return o;
  }
};
#endif

// ---------------------------------------------------------------------------
// Paired rounds.

double seconds_per_call(const std::function<void()>& call, int calls) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) {
    call();
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / calls;
}

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

struct Pairing {
  double ours, peer, ratio;  // medians; ratio: peer / ours
};

Pairing pair_up(const std::function<void()>& ours, const std::function<void()>& peer, int rounds) {
  // Batches of about a millisecond of ours.
  ours();
  peer();
  const double once = seconds_per_call(ours, 3);
  const int calls = std::clamp(static_cast<int>(1e-3 / std::max(once, 1e-9)), 1, 2000);
  const double peer_once = seconds_per_call(peer, 1);
  const int peer_calls = std::clamp(static_cast<int>(1e-3 / std::max(peer_once, 1e-9)), 1, 2000);
  std::vector<double> a, b, r;
  for (int i = 0; i < rounds; ++i) {
    const double x = seconds_per_call(ours, calls), y = seconds_per_call(peer, peer_calls);
    a.push_back(x);
    b.push_back(y);
    r.push_back(y / x);
  }
  return {median(a), median(b), median(r)};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;
  Ours ours;
  const Operations mine = ours.operations();
  struct Peer {
    const char* name;
    Operations operations;
  };
  std::vector<Peer> peers;
#ifdef TQ_PEER_PIXMAN
  static Pixman pixman;
  peers.push_back({"pixman", pixman.operations()});
#endif
#ifdef TQ_PEER_CAIRO
  static Cairo cairo;
  peers.push_back({"cairo", cairo.operations()});
#endif
#ifdef TQ_PEER_SDL2_GFX
  static Sdl2Gfx sdl2_gfx;
  peers.push_back({"SDL2_gfx", sdl2_gfx.operations()});
#endif
#ifdef TQ_PEER_GD
  static Gd gd;
  peers.push_back({"libgd", gd.operations()});
#endif
#ifdef TQ_PEER_ALLEGRO
  static Allegro allegro;
  peers.push_back({"Allegro 5", allegro.operations()});
#endif
#ifdef TQ_PEER_OPENCV
  static OpenCv opencv;
  peers.push_back({"OpenCV", opencv.operations()});
#endif
  std::printf("Scene: %zu lines, %zu circles, %zu 200-degree arcs of the same circles, %zu filled boxes, "
              "2,400 characters, one flood fill of the empty 640 x 480 screen.\n",
              scene.lines.size(), scene.circles.size(), scene.circles.size(), scene.boxes.size());
  std::printf("Medians of %d paired rounds; ratio = the peer's time / ours (above 1: we are faster).\n\n", rounds);
  std::printf("%-10s %-8s %12s %12s %8s\n", "peer", "work", "ours (us)", "peer (us)", "ratio");
  for (const Peer& peer : peers) {
    for (int k = 0; k < 6; ++k) {
      const std::function<void()>& theirs = peer.operations.*operation_members[k];
      if (!theirs) {
        std::printf("%-10s %-8s %12s %12s %8s\n", peer.name, operation_names[k], "", "-", "-");
        continue;
      }
      const Pairing p = pair_up(mine.*operation_members[k], theirs, rounds);
      std::printf("%-10s %-8s %12.1f %12.1f %8.2f\n", peer.name, operation_names[k], p.ours * 1e6, p.peer * 1e6,
                  p.ratio);
    }
  }
  if (peers.empty()) std::printf("(no peer library was found when this was built)\n");
  return 0;
}
