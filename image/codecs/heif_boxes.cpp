#include "image/codecs/heif_boxes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace image {
namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint32_t Big(Bytes bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value = value << 8 | bytes[at + i];
  return value;
}

struct Box {
  std::array<char, 4> type{};
  Bytes content;
};

// The boxes one after another in `bytes`; stops at the first that does not fit.
std::vector<Box> Children(Bytes bytes) {
  std::vector<Box> boxes;
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    std::uint64_t size = Big(bytes, at, 4);
    std::size_t header = 8;
    if (size == 1) {  // a 64-bit size follows the type
      if (bytes.size() - at < 16) break;
      size = std::uint64_t{Big(bytes, at + 8, 4)} << 32 | Big(bytes, at + 12, 4);
      header = 16;
    } else if (size == 0) {  // to the end
      size = bytes.size() - at;
    }
    if (size < header || size > bytes.size() - at) break;
    Box box;
    std::memcpy(box.type.data(), bytes.data() + at + 4, 4);
    box.content = bytes.subspan(at + header, static_cast<std::size_t>(size) - header);
    boxes.push_back(box);
    at += static_cast<std::size_t>(size);
  }
  return boxes;
}

bool Is(const Box& box, const char (&type)[5]) { return std::memcmp(box.type.data(), type, 4) == 0; }

std::optional<Box> Child(Bytes bytes, const char (&type)[5]) {
  for (const Box& box : Children(bytes)) {
    if (Is(box, type)) return box;
  }
  return std::nullopt;
}

// A full box's content starts with its version (1 byte) and flags (3 bytes).
Bytes AfterVersion(Bytes content) { return content.size() < 4 ? Bytes{} : content.subspan(4); }

std::optional<std::uint32_t> PrimaryItem(const Box& pitm) {
  if (pitm.content.size() < 6) return std::nullopt;
  const bool wide = pitm.content[0] != 0;
  if (wide && pitm.content.size() < 8) return std::nullopt;
  return Big(pitm.content, 4, wide ? 4 : 2);
}

// The 1-based indices into ipco of the properties ipma associates with `item`.
std::vector<std::uint32_t> PropertiesOf(const Box& ipma, std::uint32_t item) {
  const Bytes b = ipma.content;
  if (b.size() < 8) return {};
  const bool wideItems = b[0] != 0;
  const bool wideIndices = (b[3] & 1) != 0;
  const std::uint32_t entries = Big(b, 4, 4);
  std::size_t at = 8;
  for (std::uint32_t e = 0; e < entries; ++e) {
    const std::size_t idSize = wideItems ? 4 : 2;
    if (b.size() - at < idSize + 1) break;
    const std::uint32_t id = Big(b, at, idSize);
    const std::size_t count = b[at + idSize];
    at += idSize + 1;
    const std::size_t indexSize = wideIndices ? 2 : 1;
    if ((b.size() - at) / indexSize < count) break;
    if (id == item) {
      std::vector<std::uint32_t> indices;
      for (std::size_t i = 0; i < count; ++i, at += indexSize) {
        // The top bit marks the property essential.
        indices.push_back(Big(b, at, indexSize) & (wideIndices ? 0x7FFFu : 0x7Fu));
      }
      return indices;
    }
    at += count * indexSize;
  }
  return {};
}

bool PrimaryTransformed(Bytes meta) {
  const std::optional<Box> pitm = Child(meta, "pitm");
  const std::optional<Box> iprp = Child(meta, "iprp");
  if (!pitm || !iprp) return false;
  const std::optional<std::uint32_t> primary = PrimaryItem(*pitm);
  const std::optional<Box> ipco = Child(iprp->content, "ipco");
  if (!primary || !ipco) return false;
  const std::vector<Box> properties = Children(ipco->content);
  for (const Box& ipma : Children(iprp->content)) {
    if (!Is(ipma, "ipma")) continue;
    for (const std::uint32_t index : PropertiesOf(ipma, *primary)) {
      if (index == 0 || index > properties.size()) continue;
      const Box& property = properties[index - 1];
      if (Is(property, "irot") || Is(property, "imir")) return true;
    }
  }
  return false;
}

}  // namespace

HeifLayout ReadHeifLayout(std::span<const std::uint8_t> file) {
  HeifLayout layout;
  for (const Box& box : Children(file)) {
    if (Is(box, "moov")) layout.sequence = true;
    if (Is(box, "meta")) layout.primaryTransformed = PrimaryTransformed(AfterVersion(box.content));
  }
  return layout;
}

}  // namespace image
