#include "platform/web/PageRenderer.h"

#include <emscripten.h>

namespace platform::web {

namespace {
// clang-format off
EM_JS(void, pageClear, (int x, int y, int w, int h), {
    const c = SwarmPage.canvas.getContext("2d");
    c.fillStyle = "#0c0e0c";
    c.fillRect(0, 0, SwarmPage.canvas.width, SwarmPage.canvas.height);
    c.fillStyle = "#000";
    c.fillRect(x, y, w, h);
});
// clang-format on
}  // namespace

void PageRenderer::draw(Engine&, ViewportRect viewport, Vec2, Vec2) { pageClear(viewport.x, viewport.y, viewport.w, viewport.h); }

}  // namespace platform::web
