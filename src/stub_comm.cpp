// Keeps the comm library non-empty.
