// Keeps the dropfile library non-empty.
