// Keeps the framework library non-empty.
