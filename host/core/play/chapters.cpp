/*
 * Keeps, from trace events, a list of chapters, each the first frame of a scene. It answers which
 * scene a frame is in, where a scene starts, which chapter follows a frame and where stepping back
 * goes.
 */
#include "host/core/play/chapters.hpp"

#include <vector>

namespace host {

namespace {

// Half a second into a scene, back goes to the scene's start; sooner, to the one
// before.
constexpr std::uint64_t kBackToStart = 35;

}  // namespace

bool begins_scene(const platform::TraceEvent& event, char scene) {
    using Kind = platform::TraceEvent::Kind;
    // Scene D begins when scene C ends.
    if (scene == 'D') return event.kind == Kind::scene_end && event.scene == 'C';
    return event.kind == Kind::scene_start && event.scene == scene;
}

char scene_begun(const platform::TraceEvent& event) {
    for (const char scene : kSceneLetters) {
        if (begins_scene(event, scene)) return scene;
    }
    return 0;
}

char scene_after(char scene) {
    // Asking after 0 gives the first letter; the last letter or an unknown one gives 0.
    if (scene == 0) return kSceneLetters.front();
    const std::size_t at = kSceneLetters.find(scene);
    return at == std::string_view::npos || at + 1 >= kSceneLetters.size() ? 0 : kSceneLetters[at + 1];
}

void Chapters::note(const platform::TraceEvent& event) {
    const char scene = scene_begun(event);
    if (scene == 0) return;
    // The scene's first frame is the one after the event.
    const Chapter chapter{scene, event.frame + 1};
    // Dropping every chapter at or after the new frame keeps the list in strictly rising frame
    // order, which scene_at and back_from rely on.
    std::erase_if(list_, [&](const Chapter& noted) { return noted.frame >= chapter.frame; });
    list_.push_back(chapter);
}

void Chapters::forget_after(std::uint64_t frame) {
    std::erase_if(list_, [frame](const Chapter& chapter) { return chapter.frame > frame; });
}

char Chapters::scene_at(std::uint64_t frame) const {
    char scene = 0;
    for (const Chapter& chapter : list_) {
        if (chapter.frame <= frame) scene = chapter.scene;
    }
    return scene;
}

std::optional<std::uint64_t> Chapters::frame_of(char scene) const {
    for (const Chapter& chapter : list_) {
        if (chapter.scene == scene) return chapter.frame;
    }
    return std::nullopt;
}

std::optional<Chapter> Chapters::next_after(std::uint64_t frame) const {
    for (const Chapter& chapter : list_) {
        if (chapter.frame > frame) return chapter;
    }
    return std::nullopt;
}

std::uint64_t Chapters::back_from(std::uint64_t frame) const {
    std::uint64_t target = 0;
    for (const Chapter& chapter : list_) {
        // Chapters at 100 and 500: frame 520 gives 100 and frame 540 gives 500.
        if (chapter.frame + kBackToStart <= frame) target = chapter.frame;
    }
    return target;
}

}  // namespace host
