// Host names the location rules recognise. Conferencing hosts are bare
// registered hosts: sub-domains (us02web.zoom.us) match through the pattern.
export const ZOOM_HOST = "zoom.us";
export const MEET_HOST = "meet.google.com";
export const TEAMS_HOST = "teams.microsoft.com";
export const CONFERENCING_HOSTS = [ZOOM_HOST, MEET_HOST, TEAMS_HOST] as const;

export const APPLE_MAPS_HOST = "maps.apple.com";
export const GOOGLE_MAPS_HOST = "www.google.com";
