// The catalog subsystem's library; its files arrive as the subsystem is built.
