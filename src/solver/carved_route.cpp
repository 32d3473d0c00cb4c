#include "solver/carved_route.h"

#include <cstddef>

#include "maze/grid.h"
#include "maze/position.h"

namespace {

// Takes a room's number, the stride and the direction it was entered by; returns the number of
// the room it was carved from.
std::size_t parentOf(std::size_t room, std::size_t stride, unsigned direction) {
  switch (direction) {
    case Up:
      return room + 1;
    case Down:
      return room - 1;
    case Right:
      return room - stride;
    default:
      return room + stride;
  }
}

}  // namespace

void markCarvedRoute(CarvedRooms& rooms) {
  const std::size_t stride = rooms.stride;
  std::uint8_t* const bytes = rooms.bytes.data();
  const auto up = [&](std::size_t room) {
    return parentOf(room, stride, enteredDirection(bytes[room]));
  };
  // The entrance's room is (1, 1), the exit's (width-2, height-2).
  const std::size_t entrance = stride + 1;
  const std::size_t exit = static_cast<std::size_t>(rooms.size.width - 1) / 2 * stride +
                           static_cast<std::size_t>(rooms.size.height - 1) / 2;
  // First the whole way from the entrance to the start room, then the exit's way up to the
  // first room of it, where the two meet; what lies above that is no part of the route.
  for (std::size_t room = entrance;; room = up(room)) {
    bytes[room] |= routeRoom;
    if (enteredDirection(bytes[room]) == 0) {
      break;
    }
  }
  std::size_t meeting = exit;
  for (; (bytes[meeting] & routeRoom) == 0; meeting = up(meeting)) {
    bytes[meeting] |= routeRoom;
  }
  for (std::size_t room = meeting; enteredDirection(bytes[room]) != 0;) {
    room = up(room);
    bytes[room] &= static_cast<std::uint8_t>(~routeRoom);
  }
}
