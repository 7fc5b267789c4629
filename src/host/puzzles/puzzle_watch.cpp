#include "host/puzzles/puzzle_watch.h"

#include <iterator>

void PuzzleNotes::note(const HostWait& wait) {
  const KeyOffer* offer = key_offer(wait.display());
  RowRange changed = wait.changed_rows();
  // Under the same offer only the rows written since the last wait can hold anything new.
  if (offer != last_offer) take_puzzle_entries(wait.display(), entries);
  else if (changed.top <= changed.bottom) take_puzzle_entries(wait.display(), entries, changed);
  last_offer = offer;
}

namespace {

// Between them they leave every screen: a solution's view (Enter, Space), a puzzle ("0", "Q"), a section, the
// index and the masthead (Esc); the title page takes any key.
constexpr KeyEvent leaving_keys[] = {
    {KeyKind::character, '\r'}, {KeyKind::character, ' '}, {KeyKind::character, '0'},
    {KeyKind::character, 'q'},  {KeyKind::character, 27},
};

}  // namespace

KeyWaitResult PuzzleReplayHost::await_keys(HostWait& wait) {
  if (!spent_) {
    notes_.note(wait);
    wait.screen_shown();
    KeyWaitResult result = KeyWaitResult::keys_delivered;
    if (keeper_.answer_wait(wait, result)) return result;
    spent_ = true;
  }
  if (!end_by_itself_) return KeyWaitResult::script_ended;
  if (!wait.answered()) wait.press_key(leaving_keys[next_leaving_key_++ % std::size(leaving_keys)]);
  return KeyWaitResult::keys_delivered;
}
