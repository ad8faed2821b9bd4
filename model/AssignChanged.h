// The documents' setters store a value only when it differs, so that an
// equal value neither marks the document modified nor sends a change.
#pragma once

// Stores value in field; true when that changed the field.
template <class T>
bool AssignChanged(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}
