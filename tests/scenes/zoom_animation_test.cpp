// Tests of scenes/zoom_animation: to be written.
