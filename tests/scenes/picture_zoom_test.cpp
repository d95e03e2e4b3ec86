// Tests of scenes/picture_zoom: to be written.
