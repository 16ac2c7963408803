import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The local cloud service `make run` starts; the dev server forwards the API to
// it so a page on the dev server keeps talking to its own origin.
const LOCAL_SERVICE = process.env.FERROWIN_DEV_SERVICE ?? "http://127.0.0.1:8787";

// The desktop host embeds web/dist; the dev server (port 5100) is what the
// host's development mode loads instead.
export default defineConfig({
  plugins: [react()],
  server: {
    port: 5100,
    strictPort: true,
    proxy: {
      "/api": { target: LOCAL_SERVICE, ws: true },
      "/auth": { target: LOCAL_SERVICE },
    },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    // The lazily loaded city table is one large chunk by design.
    chunkSizeWarningLimit: 2048,
  },
});
