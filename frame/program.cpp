/*
 * Keeps every global state object of the program as one set: load_program_image resets each to its
 * default value and then attaches program memory, snapshot_program_image copies them all into an
 * immutable shared ProgramImage, and restore_program_image assigns them back. The sample player
 * alone goes through its own reset, snapshot and restore functions instead of plain assignment.
 * run_program loads the image and hands control to the script.
 */
#include "frame/program.hpp"

#include "frame/script.hpp"
#include "frame/setup.hpp"
#include "scenes/ball_scroller.hpp"
#include "scenes/dot_trail.hpp"
#include "scenes/end_scroller.hpp"
#include "scenes/intro_panels.hpp"
#include "scenes/picture_zoom.hpp"
#include "scenes/starfield.hpp"
#include "scenes/text_scroller.hpp"
#include "scenes/zoom_animation.hpp"
#include "sound/sample_player.hpp"
#include "store/data_files.hpp"
#include "store/ems_store.hpp"
#include "store/program_memory.hpp"
#include "video/palette.hpp"
#include "video/planar_screen.hpp"

namespace frame {

// The program image: initialised data at its start values, buffers zero, and the
// blocks of memory that DOS reads and BIOS tables reach placed at their segments.
void load_program_image() {
    setup = SetupState{};
    store::ems_store = store::EmsStoreState{};
    store::loader = store::LoaderState{};
    sound::reset_sample_player();
    video::screen = video::ScreenState{};
    video::palettes = video::PaletteState{};
    scenes::starfield = scenes::StarfieldState{};
    scenes::intro_panels = scenes::IntroPanelsState{};
    scenes::zoom_animation = scenes::ZoomAnimationState{};
    scenes::text_scroller = scenes::TextScrollerState{};
    scenes::picture_zoom = scenes::PictureZoomState{};
    scenes::dot_trail = scenes::DotTrailState{};
    scenes::ball_scroller = scenes::BallScrollerState{};
    scenes::end_scroller = scenes::EndScrollerState{};
    // Only a load attaches program memory; a restore leaves that attachment as it stands.
    store::attach_program_memory();
}

// One field per global reset above: a new global must be added here, in the snapshot's initialiser
// and in the restore, or a restore leaves it at its current value.
struct ProgramImage {
    SetupState setup;
    store::EmsStoreState ems_store;
    store::LoaderState loader;
    sound::SamplePlayerSnapshot player;
    video::ScreenState screen;
    video::PaletteState palettes;
    scenes::StarfieldState starfield;
    scenes::IntroPanelsState intro_panels;
    scenes::ZoomAnimationState zoom_animation;
    scenes::TextScrollerState text_scroller;
    scenes::PictureZoomState picture_zoom;
    scenes::DotTrailState dot_trail;
    scenes::BallScrollerState ball_scroller;
    scenes::EndScrollerState end_scroller;
};

std::shared_ptr<const ProgramImage> snapshot_program_image() {
    // The braced list fills fields in declaration order, so its order has to match the struct's.
    return std::make_shared<const ProgramImage>(ProgramImage{
        setup, store::ems_store, store::loader, sound::snapshot_sample_player(), video::screen, video::palettes,
        scenes::starfield, scenes::intro_panels, scenes::zoom_animation, scenes::text_scroller, scenes::picture_zoom,
        scenes::dot_trail, scenes::ball_scroller, scenes::end_scroller});
}

void restore_program_image(const ProgramImage& image) {
    setup = image.setup;
    store::ems_store = image.ems_store;
    store::loader = image.loader;
    sound::restore_sample_player(image.player);
    video::screen = image.screen;
    video::palettes = image.palettes;
    scenes::starfield = image.starfield;
    scenes::intro_panels = image.intro_panels;
    scenes::zoom_animation = image.zoom_animation;
    scenes::text_scroller = image.text_scroller;
    scenes::picture_zoom = image.picture_zoom;
    scenes::dot_trail = image.dot_trail;
    scenes::ball_scroller = image.ball_scroller;
    scenes::end_scroller = image.end_scroller;
}

// demo_script never returns, which is what lets run_program be declared noreturn.
void run_program() {
    load_program_image();
    demo_script();
}

}  // namespace frame
