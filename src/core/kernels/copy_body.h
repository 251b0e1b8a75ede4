// Copy plans at a vector level, written once over the level's traits `T`
// (kBytes, loadU, stream): memcpy through the cache, or the level's
// streaming stores from its first aligned byte on. Include it only inside an
// unnamed namespace of the instruction set's own file, after its traits:
// internal linkage keeps every copy in the file compiled for it.

// Whether a row streams: only where its pixels start where the aligned
// vectors do.
inline bool streamsRow(Stores stores, const std::uint8_t* dst) {
    return stores == Stores::Streaming && (reinterpret_cast<std::uintptr_t>(dst) & 3) == 0;
}

template <typename T>
void copyPlanRow(const std::uint8_t* src, std::uint8_t* dst, std::size_t bytes, bool stream) {
    // Through the cache, memcpy is the copy.
    if (!stream) {
        std::memcpy(dst, src, bytes);
        return;
    }
    const std::size_t head = alignmentHead(dst, T::kBytes, bytes);
    std::memcpy(dst, src, head);
    std::size_t i = head;
    for (; i + T::kBytes <= bytes; i += T::kBytes) T::stream(dst + i, T::loadU(src + i));
    std::memcpy(dst + i, src + i, bytes - i);
}
