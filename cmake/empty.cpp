// Keeps a library that has no sources yet a valid target.
