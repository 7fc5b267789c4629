// The program's run from the title page to the exit page.
#include "display/display.h"
#include "display/display_host.h"
#include "display/keys.h"
#include "display/page_layout.h"
#include "shell/exit_page.h"
#include "shell/index_page.h"
#include "shell/magazine.h"
#include "shell/masthead.h"
#include "shell/section_frame.h"
#include "title/title_page.h"

namespace {

// The title page and the masthead go on with any key: a tap anywhere on the screen is a Space.
constexpr OfferedKey any_key[] = {{key_space, whole_screen}};
constexpr KeyOffer title_offer = {"title", any_key};
constexpr OfferedKey masthead_keys[] = {{key_space, whole_screen}, {key_escape}};
constexpr KeyOffer masthead_offer = {"masthead", masthead_keys};

}  // namespace

void switch_keyboard_locks(Magazine& m) {
  DisplayState& d = m.display;
  int byte = shift_state(d);
  if (byte & num_lock_bit) {
    set_shift_state(d, byte ^ num_lock_bit);
    m.locks.num_lock_switched_off = true;
  }
  byte = shift_state(d);
  if (!(byte & caps_lock_bit)) {
    set_shift_state(d, byte | caps_lock_bit);
    m.locks.caps_lock_switched_on = true;
  }
}

void restore_keyboard_locks(Magazine& m) {
  DisplayState& d = m.display;
  if (m.locks.num_lock_switched_off) set_shift_state(d, shift_state(d) ^ num_lock_bit);
  if (m.locks.caps_lock_switched_on) set_shift_state(d, shift_state(d) ^ caps_lock_bit);
}

void navigation_loop(Magazine& m) {
  NavigationState& nav = m.navigation;
  while (nav.quit_requested != 1) {
    offer_keys(m.display, navigation_offer(nav));
    std::string key = poll_key(m.display);
    if (key == "?" || key == "/") {
      show_index_page(m);
      if (nav.quit_requested == 0) {
        show_footer(m);
        show_current_section(m);
      }
    } else if (key == "+" || key == "-") {
      nav.page_number = static_cast<int16_t>(nav.page_number + (key == "+" ? 1 : -1));
      if (nav.page_number > 3) nav.page_number = 1;
      if (nav.page_number < 1) nav.page_number = 3;
      sync_section_number(nav);
      show_footer(m);
      show_current_section(m);
    } else if (key == m.escape_key) {
      nav.quit_requested = 1;
    }
  }
}

// From the masthead to the exit page. Kept out of the title page's function: a browser compiles each function
// as it is first called, and the title page is shown sooner when the rest of the run is not part of its code.
[[gnu::noinline]] void run_from_masthead(Magazine& m) {
  DisplayState& d = m.display;
  draw_masthead(d);
  move_text_cursor(d, 10, 20);
  print_line(d, "Press Any Key To Go To Index-page");
  offer_keys(d, masthead_offer);
  if (read_key(d) != m.escape_key) {
    set_viewport(d, content_area);
    clear(d);
    switch_keyboard_locks(m);
    set_error_skipping(d, true);
    show_index_page(m);
    if (m.navigation.quit_requested != 1) {
      clear(d);
      sync_section_number(m.navigation);
      show_footer(m);
      show_current_section(m);
      navigation_loop(m);
    }
  }
  restore_keyboard_locks(m);
  show_exit_page(d);
}

void run_issue(Magazine& m) {
  DisplayState& d = m.display;
  set_screen_mode(d, graphics_mode);
  m.escape_key = std::string(key_escape);
  set_viewport(d, 0, 0, 639, 479);
  draw_title_page(d);
  offer_keys(d, title_offer);
  read_key(d);
  clear(d);
  run_from_masthead(m);
}

MagazineRun run_magazine(DisplayHost& host, HostLocks locks) {
  MagazineRun run;
  DisplayState& d = *run.display;
  attach_host(d, host);
  offer_host_locks(d, locks);
  Magazine m{d, {}, {}, {}};
  try {
    run_issue(m);
  } catch (const RunStopped& stop) {
    run.ending = stop.ending;
    run.error_code = stop.error_code;
  }
  if (run.ending == RunEnding::host_closed) {
    // The host was closed: end as the run ends, with the locks given back and the exit page shown.
    set_error_skipping(d, true);
    restore_keyboard_locks(m);
    show_exit_page(d);
  }
  detach_host(d);
  return run;
}
