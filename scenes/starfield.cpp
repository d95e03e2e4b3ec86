#include "scenes/starfield.hpp"

namespace scenes {

StarfieldState starfield;

}  // namespace scenes
