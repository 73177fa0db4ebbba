#error stop the build here
