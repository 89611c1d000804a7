// Keeps the order library non-empty.
