#pragma once

#include "core/errors.h"

#include <libical/ical.h>

#include <memory>

// What each file that works with libical needs: owners of what it allocates, and a check of
// what it makes. Only for files that link libical themselves.
namespace tavio::ical {

struct ComponentDeleter
{
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct PropertyDeleter
{
    void operator()(icalproperty *property) const { icalproperty_free(property); }
};
using Property = std::unique_ptr<icalproperty, PropertyDeleter>;

struct BufferDeleter
{
    void operator()(char *buffer) const { icalmemory_free_buffer(buffer); }
};
// A text libical wrote into a buffer of its own (the *_r functions).
using Text = std::unique_ptr<char, BufferDeleter>;

// libical answers a failed allocation with a null pointer, which it would then quietly ignore.
// Throws EOutOfResources for one.
template<typename T>
T *checked(T *made)
{
    if (!made) {
        throw EOutOfResources();
    }
    return made;
}

} // namespace tavio::ical
