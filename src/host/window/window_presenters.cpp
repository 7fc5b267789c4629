#include "host/window/window_presenters.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace {

// The parts of the window around the picture: above, below, left and right of it.
std::array<SDL_Rect, 4> bars_around(const PictureFit& fit, int width, int height) {
  return {{{0, 0, width, fit.top},
           {0, fit.top + fit.height, width, height - fit.top - fit.height},
           {0, fit.top, fit.left, fit.height},
           {fit.left + fit.width, fit.top, width - fit.left - fit.width, fit.height}}};
}

// Whether the window's buffer is to be drawn again whole: a new buffer (after a resize) or a new place of the
// picture. Then the buffer and the place are noted, the bars around the picture cleared and every row made stale.
bool take_new_surface(SurfacePresenter& presenter, SDL_Surface* surface, const PictureFit& fit, ShownScreen& shown,
                      bool& surface_renewed) {
  const PictureFit& drawn = presenter.drawn_fit;
  bool redraw = surface_renewed || surface != presenter.drawn_surface || surface->w != presenter.drawn_width ||
                surface->h != presenter.drawn_height || fit.left != drawn.left || fit.top != drawn.top ||
                fit.width != drawn.width || fit.height != drawn.height || fit.factor_x != drawn.factor_x ||
                fit.factor_y != drawn.factor_y;
  if (!redraw) return false;
  surface_renewed = false;
  presenter.drawn_surface = surface;
  presenter.drawn_width = surface->w;
  presenter.drawn_height = surface->h;
  presenter.drawn_fit = fit;
  if (!covers_window(fit, surface->w, surface->h)) {
    // Only the bars around the picture are cleared.
    for (const SDL_Rect& bar : bars_around(fit, surface->w, surface->h))
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  shown.stale_top = 0;
  shown.stale_bottom = shown.height;
  return true;
}

// Pixel-exact: the rows top to bottom (not included) enlarged straight into the window's buffer, which the caller
// has locked where it must be.
void enlarge_into_surface(SDL_Surface* surface, const PictureFit& fit, const ShownScreen& shown,
                          const uint32_t palette[16], int top, int bottom) {
  size_t row = static_cast<size_t>(fit.top + top * fit.factor_y);
  size_t offset = row * static_cast<size_t>(surface->pitch) + static_cast<size_t>(fit.left) * 4;
  uint8_t* pixels = static_cast<uint8_t*>(surface->pixels) + offset;
  enlarge_screen(shown.colours.data() + static_cast<size_t>(top) * shown.width, shown.width, bottom - top, palette,
                 fit.factor_x, fit.factor_y, reinterpret_cast<uint32_t*>(pixels), surface->pitch);
}

// Sharp scaling: the rows top to bottom (not included; every row when the enlarged screen is made anew) enlarged
// into the screen at whole factors, which is then smoothed into the picture's rectangle.
void smooth_into_surface(SurfacePresenter& presenter, SDL_Surface* surface, const PictureFit& fit,
                         const ShownScreen& shown, const uint32_t palette[16], int top, int bottom) {
  int width = shown.width * fit.factor_x, height = shown.height * fit.factor_y;
  std::vector<uint32_t>& enlarged = presenter.enlarged;
  if (static_cast<int>(enlarged.size()) != width * height || presenter.enlarged_width != width) {
    enlarged.assign(static_cast<size_t>(width) * height, 0);
    presenter.enlarged_width = width;
    top = 0;
    bottom = shown.height;
  }
  if (top >= bottom) return;
  enlarge_screen(shown.colours.data() + static_cast<size_t>(top) * shown.width, shown.width, bottom - top, palette,
                 fit.factor_x, fit.factor_y, enlarged.data() + static_cast<size_t>(top) * fit.factor_y * width,
                 width * 4);
  SDL_Surface* source =
      SDL_CreateRGBSurfaceWithFormatFrom(enlarged.data(), width, height, 32, width * 4, surface->format->format);
  if (source != nullptr) {
    SDL_Rect target{fit.left, fit.top, fit.width, fit.height};
    SDL_SoftStretchLinear(source, nullptr, surface, &target);
    SDL_FreeSurface(source);
  }
}

}  // namespace

void present_in_window_surface(SurfacePresenter& presenter, SDL_Window* window, ShownScreen& shown,
                               const PictureStyle& style, bool& surface_renewed, bool whole_window) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || surface->w < 1 || surface->h < 1) return;
  PictureFit fit = fit_picture(surface->w, surface->h, std::max(1, shown.width), std::max(1, shown.height),
                               style.choice, style.display_width, style.display_height);
  // A new buffer (after a resize) or a new place of the picture: everything is drawn again.
  if (take_new_surface(presenter, surface, fit, shown, surface_renewed)) whole_window = true;
  if (shown.colours.empty() || fit.width < 1 || fit.height < 1) {
    SDL_UpdateWindowSurface(window);
    return;
  }
  bool exact = fit.width == shown.width * fit.factor_x && fit.height == shown.height * fit.factor_y;
  int top = shown.stale_top, bottom = shown.stale_bottom;
  if (exact) {
    if (top < bottom) {
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
      enlarge_into_surface(surface, fit, shown, style.palette, top, bottom);
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
  } else {
    smooth_into_surface(presenter, surface, fit, shown, style.palette, top, bottom);
  }
  shown.stale_top = shown.height;
  shown.stale_bottom = 0;
  if (whole_window || !exact) {
    SDL_UpdateWindowSurface(window);
  } else if (top < bottom) {
    // Only the band of rows that changed goes to the display.
    SDL_Rect band{fit.left, fit.top + top * fit.factor_y, fit.width, (bottom - top) * fit.factor_y};
    SDL_UpdateWindowSurfaceRects(window, &band, 1);
  }
}

TexturePresenter::TexturePresenter(SDL_Renderer* renderer, uint32_t format)
    : renderer_(renderer), texture_format_(format) {}

TexturePresenter::~TexturePresenter() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
}

void TexturePresenter::abandon() {
  texture_ = nullptr;
  renderer_ = nullptr;
}

void TexturePresenter::present(int window_width, ShownScreen& shown, const PictureStyle& style) {
  int output_width = 0, output_height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &output_width, &output_height) != 0 || output_width < 1 ||
      output_height < 1)
    return;
  if (!shown.colours.empty()) {
    int pixel_scale = std::max(1, output_width / std::max(1, window_width));  // high-density displays
    if (!draw_picture(output_width, output_height, pixel_scale, shown, style)) return;
  } else {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderPresent(renderer_);
}

bool TexturePresenter::draw_picture(int output_width, int output_height, int pixel_scale, ShownScreen& shown,
                                    const PictureStyle& style) {
  PictureFit fit = fit_picture(output_width, output_height, shown.width, shown.height, style.choice,
                               style.display_width * pixel_scale, style.display_height * pixel_scale);
  int width = shown.width * fit.factor_x, height = shown.height * fit.factor_y;
  if (!keep_texture_size(width, height, shown) || !upload_stale_rows(fit, shown, style)) return false;
  // Pixel-exact where the enlarged screen is the picture's size; smoothed from the enlarged screen elsewhere,
  // so that every screen pixel keeps its crisp block and only the block edges are blended.
  bool exact = fit.width == width && fit.height == height;
  SDL_SetTextureScaleMode(texture_, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (!covers_window(fit, output_width, output_height)) {
    // Only the bars around the picture are cleared.
    for (const SDL_Rect& bar : bars_around(fit, output_width, output_height))
      if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
  }
  SDL_Rect target{fit.left, fit.top, fit.width, fit.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  return true;
}

bool TexturePresenter::keep_texture_size(int width, int height, ShownScreen& shown) {
  if (texture_ != nullptr && width == texture_width_ && height == texture_height_) return true;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, texture_format_, SDL_TEXTUREACCESS_STREAMING, width, height);
  texture_width_ = texture_ != nullptr ? width : 0;
  texture_height_ = texture_ != nullptr ? height : 0;
  if (texture_ == nullptr) return false;
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  shown.stale_top = 0;
  shown.stale_bottom = shown.height;
  return true;
}

bool TexturePresenter::upload_stale_rows(const PictureFit& fit, ShownScreen& shown, const PictureStyle& style) {
  if (shown.stale_top >= shown.stale_bottom) return true;
  int width = shown.width * fit.factor_x;
  SDL_Rect rows{0, shown.stale_top * fit.factor_y, width, (shown.stale_bottom - shown.stale_top) * fit.factor_y};
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, &rows, &locked, &pitch) != 0) return false;
  enlarge_screen(shown.colours.data() + static_cast<size_t>(shown.stale_top) * shown.width, shown.width,
                 shown.stale_bottom - shown.stale_top, style.palette, fit.factor_x, fit.factor_y,
                 static_cast<uint32_t*>(locked), pitch);
  SDL_UnlockTexture(texture_);
  shown.stale_top = shown.height;
  shown.stale_bottom = 0;
  return true;
}
