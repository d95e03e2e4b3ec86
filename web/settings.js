// What the page keeps for the next visit (the volume, muting, the picture's scaling),
// where the browser lets it keep anything.

export function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch (error) {
    return null; // storage refused (a private window, a file:// page)
  }
}

export function store(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch (error) {
    // kept for this page only
  }
}
