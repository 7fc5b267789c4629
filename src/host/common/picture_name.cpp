/*
 * Checks a name against a fixed ASCII set, independent of locale; a slash fails, as do names over
 * 200 bytes.
 */
#include "host/common/picture.h"

bool valid_picture_name(const std::string& name) {
  if (name.empty() || name[0] == '.' || name.size() > 200) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
          c == '.'))
      return false;
  return true;
}
