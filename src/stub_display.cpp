// Keeps the display library non-empty.
