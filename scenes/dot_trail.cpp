#include "scenes/dot_trail.hpp"

namespace scenes {

DotTrailState dot_trail;

}  // namespace scenes
