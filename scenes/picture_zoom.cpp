#include "scenes/picture_zoom.hpp"

namespace scenes {

PictureZoomState picture_zoom;

}  // namespace scenes
