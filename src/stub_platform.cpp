// Keeps the platform library non-empty.
