/** The largest side, in pixels, of an image sent for capture. */
export const MAX_IMAGE_SIDE = 1600;
export const JPEG_QUALITY = 0.8;

export interface AttachedImage {
  mediaType: "image/jpeg";
  /** Base64 of the JPEG, without the data-URL prefix. */
  data: string;
  /** For the thumbnail only. */
  previewUrl: string;
}

/** Scaled so the longer side is at most 1600 pixels; never scaled up. */
export function scaledSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, MAX_IMAGE_SIDE / Math.max(width, height));
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error("decode"));
    img.src = url;
  });
}

/**
 * Decodes an image file, scales it and encodes it as JPEG. Rejects when the file
 * does not decode or the page has no 2D canvas.
 */
export async function encodeImage(file: Blob): Promise<AttachedImage> {
  const url = URL.createObjectURL(file);
  try {
    const img = await loadImage(url);
    if (img.naturalWidth === 0 || img.naturalHeight === 0) throw new Error("decode");
    const size = scaledSize(img.naturalWidth, img.naturalHeight);
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const ctx = canvas.getContext("2d");
    if (!ctx) throw new Error("no canvas");
    // JPEG has no transparency: a transparent screenshot would turn black.
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, size.width, size.height);
    ctx.drawImage(img, 0, 0, size.width, size.height);
    const dataUrl = canvas.toDataURL("image/jpeg", JPEG_QUALITY);
    const comma = dataUrl.indexOf(",");
    if (!dataUrl.startsWith("data:image/jpeg") || comma < 0) throw new Error("encode");
    return { mediaType: "image/jpeg", data: dataUrl.slice(comma + 1), previewUrl: dataUrl };
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** The first entry whose type is an image, from a clipboard or a drop. */
export function firstImageFile(
  items: Iterable<{ type: string; getAsFile?(): File | null }> | null | undefined,
): File | null {
  for (const item of items ?? []) {
    if (!item.type.startsWith("image/")) continue;
    const file = item.getAsFile ? item.getAsFile() : (item as unknown as File);
    if (file) return file;
  }
  return null;
}
