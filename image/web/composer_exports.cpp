// The functions the script's Composer class (trelvik_core_api.js) calls: a
// plain C interface over image::web::Composer, one handle per photo.
#include <emscripten/emscripten.h>

#include <cstdint>

#include "image/web/composer.h"

using image::web::Composer;

extern "C" {

// nullptr when the size is not allowed (Composer::SizeAllowed).
EMSCRIPTEN_KEEPALIVE Composer* trelvik_composer_new(std::int32_t width, std::int32_t height) {
  if (!Composer::SizeAllowed(width, height)) return nullptr;
  return new Composer(width, height);
}

EMSCRIPTEN_KEEPALIVE double trelvik_composer_max_pixels() { return static_cast<double>(Composer::kMaxPixels); }

EMSCRIPTEN_KEEPALIVE void trelvik_composer_delete(Composer* composer) { delete composer; }

EMSCRIPTEN_KEEPALIVE std::uint8_t* trelvik_composer_photo(Composer* composer) { return composer->Photo(); }

// The angle arrives as the script's number (a double) and is narrowed here,
// as the drawing settings narrow an axis's angle.
EMSCRIPTEN_KEEPALIVE void trelvik_composer_render(Composer* composer, double angleDegrees, std::int32_t shift,
                                                  std::int32_t fill) {
  composer->Render(static_cast<float>(angleDegrees), shift, fill != 0);
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* trelvik_composer_modified(const Composer* composer) {
  return composer->Modified();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* trelvik_composer_left(const Composer* composer) { return composer->Left(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* trelvik_composer_right(const Composer* composer) { return composer->Right(); }
}
