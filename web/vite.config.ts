import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The desktop host embeds web/dist; the dev server (port 5100) is what the
// host's development mode loads instead.
export default defineConfig({
  plugins: [react()],
  server: { port: 5100, strictPort: true },
  build: { outDir: "dist", emptyOutDir: true, sourcemap: false },
});
