// placeholder replaced by the OS layer
