#include "host/puzzle_watch.h"

KeyWaitResult PuzzleWatchHost::await_keys(HostWait& wait) {
  const KeyOffer* offer = key_offer(wait.display());
  RowRange changed = wait.changed_rows();
  // Under the same offer only the rows written since the last wait can hold anything new.
  if (offer != last_offer_) take_puzzle_entries(wait.display(), entries_);
  else if (changed.top <= changed.bottom) take_puzzle_entries(wait.display(), entries_, changed);
  last_offer_ = offer;
  return inner_.await_keys(wait);
}
