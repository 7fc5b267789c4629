#include "host/puzzle_watch.h"

KeyWaitResult PuzzleWatchHost::await_keys(HostWait& wait) {
  const KeyOffer* offer = key_offer(wait.display());
  RowRange changed = wait.changed_rows();
  // An unchanged screen under the same offer holds what was read at the last wait.
  if (offer != last_offer_ || changed.top <= changed.bottom) take_puzzle_entries(wait.display(), entries_);
  last_offer_ = offer;
  return inner_.await_keys(wait);
}
