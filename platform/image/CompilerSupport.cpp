// The two routines a freestanding x86-64 image must provide because the compiler may
// emit calls to them for structure copies and zeroing. Nothing else of a C library is
// in the image. They are written as byte loops the optimiser must not turn back into
// calls to themselves, hence the no-builtin attribute.
using Size = decltype(sizeof(0));

extern "C" __attribute__((no_builtin)) void* memcpy(void* Destination, const void* Source, Size Length) {
  auto* To = static_cast<unsigned char*>(Destination);
  const auto* From = static_cast<const unsigned char*>(Source);
  while (Length-- != 0) {
    *To++ = *From++;
  }
  return Destination;
}

extern "C" __attribute__((no_builtin)) void* memset(void* Destination, int Value, Size Length) {
  auto* To = static_cast<unsigned char*>(Destination);
  while (Length-- != 0) {
    *To++ = static_cast<unsigned char>(Value);
  }
  return Destination;
}
