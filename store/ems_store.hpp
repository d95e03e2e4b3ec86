// The EMS store: 40 pages of expanded memory reserved once at setup, single pages
// mapped into the 64 KB page frame whenever a load or a scene needs them, and given
// back at the end. Every driver failure is fatal.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace store {

inline constexpr std::uint16_t EMS_PAGES = 40;

struct EmsStoreState {
    std::uint16_t page_frame_segment = 0;
    std::uint16_t ems_handle = 0;  // 0: nothing reserved
    std::uint8_t ems_physical_page = 0;
    std::uint16_t ems_logical_page = 0;
};

extern EmsStoreState ems_store;

void ems_init();
// Maps logical page `ems_logical_page` into physical page `ems_physical_page`.
void ems_map_page();
void ems_release();
// The release at the end of a failure that has already said what it is: one attempt;
// when it fails too, the "Dratt" message follows on the same screen.
void ems_release_after_message();
[[noreturn]] void ems_fail();

// The script's and the loader's way of calling ems_map_page: sets the two inputs
// first, as every caller does.
void map_ems_page(std::uint16_t logical, std::uint8_t physical);
// Maps the given logical pages into physical pages 0, 1, 2, ... in that order.
void map_ems_pages(std::initializer_list<std::uint16_t> logical_pages);

}  // namespace store
