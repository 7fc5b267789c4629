// The two ways the window host puts the screen's picture in its window: straight into the window's own buffer,
// where the renderer would be SDL's software one, or through a streaming texture that the renderer draws. The host
// chooses one when it opens; each takes the rows of the shown screen that its picture does not hold yet.
#pragma once

#include <cstdint>
#include <vector>

#include "host/common/picture_fit.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// The screen as the window host last took it from the display layer, in colour numbers, and the rows of it that the
// window's picture does not hold yet (stale_top to stale_bottom, the bottom one not included).
struct ShownScreen {
  std::vector<uint8_t> colours;
  int width = 0, height = 0;
  int stale_top = 0, stale_bottom = 0;
};

// What both ways go by: the palette in the pixel format the picture is written in, the reader's scaling choice, and
// the largest the window may become (its display's size).
struct PictureStyle {
  uint32_t palette[16] = {};
  ScalingChoice choice;
  int display_width = 0, display_height = 0;
};

// The window's own buffer as it was last drawn into: which buffer, its size, the picture's place in it, and the
// screen enlarged at whole factors where the picture is smoothed from it.
struct SurfacePresenter {
  const void* drawn_surface = nullptr;
  int drawn_width = 0, drawn_height = 0;
  PictureFit drawn_fit;
  std::vector<uint32_t> enlarged;
  int enlarged_width = 0;
};

// Puts the stale rows into the window's buffer and sends what changed to the display: the whole window when
// `whole_window`, when the buffer is new (`surface_renewed`, which it clears, or another buffer or size) or the
// picture moved, or where the picture is smoothed; else only the band of rows that changed.
void present_in_window_surface(SurfacePresenter& presenter, SDL_Window* window, ShownScreen& shown,
                               const PictureStyle& style, bool& surface_renewed, bool whole_window);

// The renderer and the streaming texture that holds the screen enlarged at whole factors, made anew when the
// factors change; both are destroyed with it.
class TexturePresenter {
 public:
  // Takes over `renderer`; the texture is written in `format`, a 32-bit pixel format.
  TexturePresenter(SDL_Renderer* renderer, uint32_t format);
  ~TexturePresenter();
  TexturePresenter(const TexturePresenter&) = delete;
  TexturePresenter& operator=(const TexturePresenter&) = delete;

  // Uploads the stale rows and draws the whole window: the picture, black bars around it (black alone before the
  // first screen). `window_width` is the window's width in its own units, against which the renderer's output
  // tells a high-density display.
  void present(int window_width, ShownScreen& shown, const PictureStyle& style);

  // Lets go of the renderer and the texture without a call to SDL: for a connection that is gone, on which no call
  // may be made.
  void abandon();

 private:
  // Makes the texture anew when it is not `width` x `height`, with every row stale; false when it cannot be made.
  bool keep_texture_size(int width, int height, ShownScreen& shown);
  // Enlarges the stale rows into the texture; false when it cannot be locked.
  bool upload_stale_rows(const PictureFit& fit, ShownScreen& shown, const PictureStyle& style);
  // Draws the texture over the picture's place and black over the bars around it; false when nothing is drawn.
  bool draw_picture(int output_width, int output_height, int pixel_scale, ShownScreen& shown,
                    const PictureStyle& style);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t texture_format_ = 0;
  int texture_width_ = 0, texture_height_ = 0;
};
