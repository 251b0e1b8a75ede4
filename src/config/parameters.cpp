/*
 * Turns a name and its text into one write to the store: setParameter walks a constant table, and
 * the matching entry's function parses the text and assigns its field. Text without a usable
 * number still overwrites the field, with 0.
 */
#include "config/parameters.h"

#include <cstring>

#include "core/text_numbers.h"

namespace veilwash {
namespace {

// Only the exact text "true" gives 1; "TRUE", "1" or " true" give 0.
std::uint8_t readFlag(const char* text) { return std::strcmp(text, "true") == 0 ? 1 : 0; }

void setFadein(InfoStore& s, const char* v) { s.fadein = readFlag(v); }
void setAlphafade(InfoStore& s, const char* v) { s.alphafade = readFlag(v); }
void setDuration(InfoStore& s, const char* v) { s.duration = readDuration(v); }
void setWidth(InfoStore& s, const char* v) { s.width = readSize(v); }
void setHeight(InfoStore& s, const char* v) { s.height = readSize(v); }

struct Key {
    const char* name;
    void (*store)(InfoStore&, const char*);
};

// Compared in this order; the first whole, byte-exact match decides.
constexpr Key kKeys[] = {
    {"fadein", setFadein}, {"alphafade", setAlphafade}, {"duration", setDuration},
    {"width", setWidth},   {"height", setHeight},
};

}  // namespace

// Both strings must be non-null and null-terminated.
void setParameter(InfoStore& store, const char* name, const char* value) {
    for (const Key& key : kKeys) {
        if (std::strcmp(name, key.name) == 0) {
            key.store(store, value);
            return;
        }
    }
}

}  // namespace veilwash
