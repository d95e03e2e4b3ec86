#include "frame/script.hpp"

#include "frame/setup.hpp"
#include "platform/pc.hpp"
#include "store/ems_store.hpp"

namespace frame {

using namespace platform;

void demo_script() {
    run_setup();
    key_wait();
    store::ems_release();
    dos::terminate(0);
}

}  // namespace frame
