-- Description: Empty SQL script
-- Author:
-- Created:

