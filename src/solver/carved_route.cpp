#include "solver/carved_route.h"

#include <cstddef>
#include <cstring>

#include "maze/position.h"

namespace {

// A room's byte: set on the rooms of the way from the entrance to the start room.
constexpr std::uint8_t fromEntrance = 0x80;

// Where a room stands, by its number (see CarvedRooms).
struct RoomPlace {
  std::size_t x;
  std::size_t y;
};

RoomPlace placeOf(std::size_t room, std::size_t stride) {
  return {2 * (room / stride - 1) + 1, 2 * (room % stride - 1) + 1};
}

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

// Takes the rooms, a room's number and where the walk ends, and the answer grid; marks the
// room, and every room and link from it up the records to the end, the end itself not.
void markWayUp(const CarvedRooms& rooms, std::size_t room, std::size_t end, MazeGrid answerGrid) {
  const std::size_t stride = rooms.stride;
  while (room != end) {
    const std::size_t parent = parentOf(room, stride, enteredDirection(rooms.bytes[room]));
    const RoomPlace here = placeOf(room, stride);
    const RoomPlace there = placeOf(parent, stride);
    answerGrid[here.x][here.y] = OnPath;
    answerGrid[(here.x + there.x) / 2][(here.y + there.y) / 2] = OnPath;
    room = parent;
  }
}

}  // namespace

void markCarvedRoute(CarvedRooms& rooms, MazeGrid answerGrid) {
  const auto width = static_cast<std::size_t>(mazeWidth);
  const auto height = static_cast<std::size_t>(mazeHeight);
  for (std::size_t x = 0; x < width; ++x) {
    std::memset(answerGrid[x], 0, height);
  }
  const std::size_t stride = rooms.stride;
  std::uint8_t* const bytes = rooms.bytes.data();
  // The entrance's room is (1, 1), the exit's (mazeWidth-2, mazeHeight-2).
  const std::size_t entrance = stride + 1;
  const std::size_t exit = (width - 1) / 2 * stride + (height - 1) / 2;
  for (std::size_t room = entrance;; room = parentOf(room, stride, enteredDirection(bytes[room]))) {
    bytes[room] |= fromEntrance;
    if (enteredDirection(bytes[room]) == 0) {
      break;  // The start room.
    }
  }
  std::size_t meeting = exit;
  while ((bytes[meeting] & fromEntrance) == 0) {
    meeting = parentOf(meeting, stride, enteredDirection(bytes[meeting]));
  }
  markWayUp(rooms, exit, meeting, answerGrid);
  markWayUp(rooms, entrance, meeting, answerGrid);
  const RoomPlace meets = placeOf(meeting, stride);
  answerGrid[meets.x][meets.y] = OnPath;
  answerGrid[1][0] = OnPath;
  answerGrid[width - 2][height - 1] = OnPath;
}
