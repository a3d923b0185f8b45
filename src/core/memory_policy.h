#pragma once

namespace tambelio {

// Keeps freed heap memory for reuse instead of handing it back to the system after every large
// read (a month of stays, a history page): the next read then takes warm memory rather than
// fresh pages, which costs more than the read itself. Process-wide; called once at start.
void keepFreedMemoryForReuse();

}  // namespace tambelio
