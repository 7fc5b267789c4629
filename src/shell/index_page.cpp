#include "shell/index_page.h"

void show_index_page(Magazine& m) {
  for (;;) {
    std::string key = upper_case(read_key(m.display));
    if (key == "A" || key == "B" || key == "C") {
      m.navigation.page_number = m.navigation.section_number = static_cast<int16_t>(key[0] - 'A' + 1);
      return;
    }
    if (key == "D" || key == "E") return;
    if (key == m.escape_key) {
      m.navigation.page_number = 0;
      m.navigation.quit_requested = 1;
      return;
    }
  }
}
