#include "platform/Render.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace platform {

void Material::setFloat(const std::string& name, float value) {
    for (auto& [n, v] : floats_)
        if (n == name) {
            v = value;
            return;
        }
    floats_.emplace_back(name, value);
}

float Material::getFloat(const std::string& name, float fallback) const {
    for (const auto& [n, v] : floats_)
        if (n == name) return v;
    return fallback;
}

bool Material::hasFloat(const std::string& name) const {
    for (const auto& [n, v] : floats_)
        if (n == name) return true;
    return false;
}

Vec3 Camera::screenToWorld(Vec2 screen, Vec2 screenSize, float depth) const {
    const Vec3 eye = object().position();
    const float u = screenSize.x > 0 ? screen.x / screenSize.x - 0.5f : 0;
    const float v = screenSize.y > 0 ? 0.5f - screen.y / screenSize.y : 0;
    return {eye.x + u * visibleWidth(), eye.y + v * visibleHeight(), eye.z + depth};
}

Vec2 Camera::worldToScreen(Vec3 world, Vec2 screenSize) const {
    const Vec3 eye = object().position();
    const float u = (world.x - eye.x) / visibleWidth() + 0.5f;
    const float v = 0.5f - (world.y - eye.y) / visibleHeight();
    return {u * screenSize.x, v * screenSize.y};
}

namespace {
SpriteRect readSvgSize(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    std::smatch m;
    static const std::regex viewBox(R"re(viewBox\s*=\s*"\s*[-\d.]+[\s,]+[-\d.]+[\s,]+([\d.]+)[\s,]+([\d.]+))re");
    if (std::regex_search(head, m, viewBox)) return {std::stof(m[1]), std::stof(m[2])};
    static const std::regex width(R"re(\bwidth\s*=\s*"([\d.]+))re"), height(R"re(\bheight\s*=\s*"([\d.]+))re");
    SpriteRect r;
    if (std::regex_search(head, m, width)) r.width = std::stof(m[1]);
    if (std::regex_search(head, m, height)) r.height = std::stof(m[1]);
    return r;
}
}  // namespace

SpriteRect Sprites::rect(const std::string& sprite) const {
    for (const auto& [name, r] : cache_)
        if (name == sprite) return r;
    SpriteRect r = readSvgSize(pathOf(sprite));
    cache_.emplace_back(sprite, r);
    return r;
}

}  // namespace platform
